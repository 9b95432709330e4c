#!/usr/bin/env bash
# Renders the hand-drawn SVGs in assets/images/src/ to the PNGs the program ships.
# Each picture's SVG already carries the exact pixel size the wizard shows it at, so the
# pictures are rendered 1:1; only the launcher icon is rendered at several sizes.
# Re-runnable: every output is overwritten. Needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
src="$root/assets/images/src"
images="$root/assets/images"
icons="$root/assets/icons"
icon_svg="$src/pemora_icon.svg"

if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert not found; install librsvg2-bin" >&2
    exit 1
fi

for svg in "$src"/*.svg; do
    [[ "$svg" == "$icon_svg" ]] && continue
    png="$images/$(basename "$svg" .svg).png"
    rsvg-convert --format=png --output="$png" "$svg"
    echo "rendered $png"
done

mkdir -p "$icons"
for size in 48 128 256; do
    png="$icons/pemora01-updater-$size.png"
    rsvg-convert --format=png --width="$size" --height="$size" --output="$png" "$icon_svg"
    echo "rendered $png"
done

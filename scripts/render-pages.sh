#!/usr/bin/env bash
# Renders every wizard page, and both variants of pages 4 and 5, to PNG files.
# Usage: scripts/render-pages.sh [OUTDIR [WIDTHxHEIGHT]]   (default: renders/, the window as the
# program opens it)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
PEMORA_TARGETS=pemora01-render-pages "$root/scripts/setup.sh"
QT_QPA_PLATFORM=offscreen "${PEMORA_BUILD_DIR:-$root/build}/tools/render-pages/pemora01-render-pages" \
    "${1:-$root/renders}" "${@:2}"

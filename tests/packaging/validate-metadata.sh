#!/usr/bin/env bash
# Validates the launcher entry and the AppStream metadata as the desktop tools read them.
# Usage: validate-metadata.sh <file.desktop> <file.metainfo.xml>
# Exits 77 (skipped) when a validator is not installed.
set -euo pipefail
desktop_file=$1
metainfo_file=$2

for tool in desktop-file-validate appstreamcli; do
    if ! command -v "$tool" >/dev/null; then
        echo "$tool is not installed (scripts/setup.sh installs it); skipping"
        exit 77
    fi
done

# desktop-file-validate exits 0 on hints too; only its errors and warnings count.
report=$(desktop-file-validate "$desktop_file" 2>&1) || { echo "$report"; exit 1; }
if grep -E 'error:|warning:' <<<"$report"; then
    exit 1
fi

# appstreamcli fails on errors and warnings. One warning is expected where the build names no
# homepage (PEMORA_HOMEPAGE_URL is empty): the project has no web address of its own to invent,
# so the packager sets it. Newer appstreamcli versions report that as url-homepage-missing; older
# ones do not check it. Every other error or warning fails.
status=0
report=$(appstreamcli validate --no-net --format=yaml "$metainfo_file" 2>&1) || status=$?
echo "$report"
failing=$(awk -f "$(dirname "$0")/validator-findings.awk" <<<"$report" |
    awk '$1 == "error" || $1 == "warning" { print $2 }')
accepted=""
if ! grep -q '<url type="homepage">' "$metainfo_file"; then
    accepted=url-homepage-missing
fi
for tag in $failing; do
    [ "$tag" = "$accepted" ] || { echo "FAIL: appstreamcli reports $tag"; exit 1; }
done
if [ "$status" -ne 0 ] && [ -z "$failing" ]; then
    echo "FAIL: appstreamcli failed (status $status) without a finding"
    exit 1
fi
if [ -n "$accepted" ]; then
    echo "The metadata names no homepage, as this build sets no PEMORA_HOMEPAGE_URL (a packager sets" \
        "the product's web page there)."
    if grep -qxF "$accepted" <<<"$failing"; then
        echo "Accepted, and only that: $accepted."
    else
        echo "This appstreamcli does not check for it."
    fi
fi
echo "both files validate"

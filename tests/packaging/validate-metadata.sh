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
appstreamcli validate --no-net --explain "$metainfo_file"
echo "both files validate"

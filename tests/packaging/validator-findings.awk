# Reads the report of `appstreamcli validate --format=yaml` and prints one line per finding:
# "<severity> <tag>". AppStream up to 1.0 writes the report in YAML's block style
# (`- tag: x` and `  severity: x`), 1.2 in flow style (`"tag": "x",` and `"severity": "x",`);
# both give each key a line of its own, which is all this reader relies on.
{
    line = $0
    sub(/^[ \t]*(- )?/, "", line)
    gsub(/"/, "", line)
    sub(/,$/, "", line)
}
line ~ /^tag: / { tag = substr(line, 6) }
line ~ /^severity: / { severity = substr(line, 11) }
tag != "" && severity != "" {
    print severity, tag
    tag = ""
    severity = ""
}

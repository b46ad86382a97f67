#!/usr/bin/env bash
# Every text the program looks up has its English in the .ts, filed under
# the context the code looks it up in. lupdate over the same sources as the
# update_translations target, run on a copy: a text it marks unfinished has
# no English where the code asks; one it marks vanished is English filed
# where the code no longer asks. Its warnings name tr() calls it cannot
# place, whose texts would be filed wrongly.
set -u
lupdate=${1:?lupdate}
ts=${2:?ts file}
shift 2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$ts" "$tmp/check.ts"
if ! "$lupdate" -silent -locations none -source-language ja -target-language en "$@" \
    -ts "$tmp/check.ts" >"$tmp/out" 2>&1; then
    echo "check_translations: lupdate failed" >&2
    cat "$tmp/out" >&2
    exit 1
fi
status=0
if [ -s "$tmp/out" ]; then
    echo "check_translations: lupdate cannot place some texts:" >&2
    cat "$tmp/out" >&2
    status=1
fi
# The message blocks whose translation is not finished, with their context.
awk '
    /<name>/ { sub(/.*<name>/, ""); sub(/<\/name>.*/, ""); context = $0 }
    /<message/ { block = ""; inmsg = 1 }
    inmsg { block = block $0 "\n" }
    /<\/message>/ {
        inmsg = 0
        if (block ~ /type="(unfinished|vanished|obsolete)"/) {
            print "[" context "]"
            printf "%s", block
            bad = 1
        }
    }
    END { exit bad }
' "$tmp/check.ts" >&2 || status=1
exit $status

#!/usr/bin/env bash
# The include directions of src/: fails, naming file and line, when
#  - a core file (rz_core) or kxctl includes a widget header, or a ui file;
#  - anything outside app/ includes app/ (the window is a program of its own);
#  - any file includes a folder its own may not reach (the table below,
#    drawn in ARCHITECTURE.md).
# Usage: check_includes.sh SOURCE_DIR [QT_INCLUDE_DIRS]   (dirs ;-separated)
set -u
root=${1:?source dir}
src=$root/src
qtdirs=${2:-}

# Which folders a folder may include besides itself.
declare -A allowed=(
    [app]="core link setupfiles capture autorun panel dialogs discovery widgets values"
    [cli]="core link setupfiles capture autorun panel discovery values"
    [core]="link setupfiles capture autorun panel discovery values"
    [panel]="autorun setupfiles capture link widgets values"
    [autorun]="setupfiles capture link widgets"
    [setupfiles]="link widgets"
    [capture]="link widgets"
    [dialogs]="discovery link widgets"
    [discovery]="link"
    [widgets]="values"
    [link]=""
    [values]=""
)

# The widget module's headers, from the Qt include folders handed in.
declare -A widgetHeader=()
IFS=';' read -r -a dirs <<<"$qtdirs"
for d in "${dirs[@]}" /usr/include/x86_64-linux-gnu/qt6/QtWidgets /usr/include/qt6/QtWidgets; do
    [ -f "$d/QWidget" ] || d=$d/QtWidgets
    [ -f "$d/QWidget" ] || continue
    for h in "$d"/*; do widgetHeader[$(basename "$h")]=1; done
    break
done
if [ ${#widgetHeader[@]} -eq 0 ]; then
    echo "check_includes: no QtWidgets headers found in '$qtdirs'" >&2
    exit 2
fi

# Files of each library, as the folders' sources.cmake list them.
declare -A kind=()
for list in "$src"/*/sources.cmake; do
    folder=$(basename "$(dirname "$list")")
    current=""
    while IFS= read -r line; do
        case $line in
        *RZ_CORE_SOURCES*) current=core ;;
        *RZ_UI_SOURCES*) current=ui ;;
        *RZ_CLI_SOURCES*) current=core ;;
        esac
        # After "rz_sources(LIST": units (Name for Name.h and Name.cpp) or
        # files named with their extension.
        [[ $line == *rz_sources* ]] && continue
        for word in $line; do
            [ -n "$current" ] || continue
            case $word in
            ')') ;;
            *.h | *.cpp) kind[$folder/$word]=$current ;;
            *) kind[$folder/$word.h]=$current kind[$folder/$word.cpp]=$current ;;
            esac
        done
        case $line in *')'*) current="" ;; esac
    done <"$list"
done

failures=0
fail() {
    echo "$1: $2" >&2
    failures=$((failures + 1))
}

while IFS= read -r file; do
    rel=${file#"$src"/}
    folder=${rel%%/*}
    if [ -z "${allowed[$folder]+set}" ]; then
        fail "src/$rel" "folder '$folder' has no place in the include table"
        continue
    fi
    own=${kind[$rel]:-}
    [ "$folder" = cli ] && own=core
    n=0
    while IFS= read -r line; do
        n=$((n + 1))
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<])([^\"\>]+)[\"\>] ]] || continue
        name=${BASH_REMATCH[2]}
        where="src/$rel:$n"
        if [ "${BASH_REMATCH[1]}" = '<' ]; then
            base=${name#QtWidgets/}
            if [ "$own" = core ] && { [ "$name" != "$base" ] || [ -n "${widgetHeader[$base]:-}" ]; }; then
                fail "$where" "core file includes widget header <$name>"
            fi
            continue
        fi
        [[ $name == */* ]] || continue
        target=${name%%/*}
        [ -n "${allowed[$target]+set}" ] || continue
        if [ "$own" = core ] && [ "${kind[$name]:-}" = ui ]; then
            fail "$where" "core file includes ui file \"$name\""
        fi
        [ "$target" = "$folder" ] && continue
        if [ "$target" = app ]; then
            fail "$where" "'$folder' includes \"$name\" from app/"
            continue
        fi
        case " ${allowed[$folder]} " in
        *" $target "*) ;;
        *) fail "$where" "'$folder' may not include '$target' (\"$name\")" ;;
        esac
    done <"$file"
done < <(find "$src" -name '*.h' -o -name '*.cpp' | sort)

if [ "$failures" -gt 0 ]; then
    echo "check_includes: $failures include(s) against the allowed directions" >&2
    exit 1
fi
echo "check_includes: every include in src/ follows the allowed directions"

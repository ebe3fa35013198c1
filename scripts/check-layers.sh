#!/usr/bin/env bash
# Fails when a library folder includes a header of a folder it may not use.
# The table is the layering of the program, lowest first: a folder may use
# only the folders it names, so no include ever runs back up. tests/, bench/,
# fuzz/ and tools/ sit above everything and are not checked.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

declare -A may_use=(
    [platform]=""
    [text]=""
    [core]="platform text"
    [json]="text"
    [http]="text"
    [packages]="core http json platform text"
    [chooser]="core platform text"
    [names]="http platform text"
    [info]="core http json packages platform text"
    [ui]="chooser core info json http names packages platform text"
    [app]="ui chooser core info json http names packages platform text"
)

status=0
for folder in "${!may_use[@]}"; do
    [[ -d $root/$folder ]] || continue
    allowed=" $folder ${may_use[$folder]} "
    while IFS=: read -r file line include; do
        used=${include#*\"}
        used=${used%%/*}
        if [[ $allowed != *" $used "* ]]; then
            echo "$file:$line: $folder/ may not include $used/ (${include})"
            status=1
        fi
    done < <(cd "$root" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[A-Za-z0-9_]+/' \
        --include='*.cpp' --include='*.hpp' --include='*.h' "$folder" || true)
done

# A library folder that the table does not know has no place in the layering yet.
for cmake_file in "$root"/*/CMakeLists.txt; do
    folder=$(basename "$(dirname "$cmake_file")")
    case $folder in tests | bench | fuzz | tools) continue ;; esac
    if [[ -z ${may_use[$folder]+known} ]]; then
        echo "$folder/: not in the layer table of scripts/check-layers.sh"
        status=1
    fi
done

if ((status == 0)); then
    echo "layers: every include goes down"
fi
exit "$status"

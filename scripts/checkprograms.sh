#!/usr/bin/env bash
# Checks that every program and Qt plugin of programs.txt is there; names each missing one with
# its package.
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

plugins=$(qmake -query QT_INSTALL_PLUGINS 2>/dev/null) || plugins=
missing=()
while read -r program package _; do
    case "$program" in
        '' | '#'*) continue ;;
        plugin:*)
            plugin=${program#plugin:}
            [ -n "$plugins" ] && [ -f "$plugins/$plugin" ] ||
                missing+=("Qt's plugin $plugin (package $package)")
            ;;
        *) command -v "$program" >/dev/null 2>&1 || missing+=("$program (package $package)") ;;
    esac
done < "$top/scripts/programs.txt"
if [ ${#missing[@]} -gt 0 ]; then
    echo "Missing programs or plugins, not installed by scripts/packages.txt:" >&2
    printf '    %s\n' "${missing[@]}" >&2
    exit 1
fi

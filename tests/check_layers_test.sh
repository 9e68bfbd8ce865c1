#!/usr/bin/env bash
# The layer check passes on the sources as they are and names each planted fault: SQL in a screen,
# SQLite in a widget or a service, and an include that points up a layer.
set -uo pipefail
src=$1/src
script=$1/scripts/check-layers.sh
fail=0
bash "$script" "$src" >/dev/null 2>&1 || { echo "the sources as they are fail the check"; bash "$script" "$src"; fail=1; }

plant() { # description, file under src, line to add, text the report must name
    local what=$1 file=$2 line=$3 expect=$4 tmp
    tmp=$(mktemp -d)
    cp -r "$src" "$tmp/src"
    echo "$line" >>"$tmp/src/$file"
    if out=$(bash "$script" "$tmp/src" 2>&1); then
        echo "not found: $what"; fail=1
    elif ! grep -qF "$tmp/src/$expect" <<<"$out"; then
        echo "not named: $what"; echo "$out"; fail=1
    fi
    rm -rf "$tmp"
}
first() { (cd "$src" && ls "$1"/*.cpp | head -n1); }
plant "SQL in a screen" "$(first screens)" 'auto q = "SELECT id FROM donors";' "$(first screens)"
plant "a query of a screen's own" "$(first screens)" 'auto f = [](Sql& sql) { return sql.filePath(); };' "$(first screens)"
plant "SQLite in a widget" "$(first widgets)" 'void f() { sqlite3_close(nullptr); }' "$(first widgets)"
plant "SQLite in a service" "$(first services)" 'int n() { return sqlite3_changes(nullptr); }' "$(first services)"
plant "database includes a screen" "$(first database)" '#include "screens/shell.h"' "$(first database)"
plant "books includes a service" "$(first books)" '#include "services/excel_service.h"' "$(first books)"
plant "a screen includes a command" "$(first screens)" '#include "cli/cli.h"' "$(first screens)"
exit $fail

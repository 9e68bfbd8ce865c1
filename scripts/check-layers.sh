#!/usr/bin/env bash
# Keeps the screens, widgets and the desktop's dialogs off the database: they change the books
# through the books layer's operations and read through its query functions, so no file under
# src/screens, src/widgets or src/desktop may hold SQL text (SELECT, INSERT, UPDATE, DELETE FROM,
# PRAGMA in a string literal) or call SQLite (sqlite3_), and nothing outside src/database calls
# SQLite. Nor do they take the connection (Sql&) to run a query of their own: the typed reads of
# books/reads.h and services/book_reads.h hand them rows. Names every file and line at fault and
# exits 1.
# Usage: bash scripts/check-layers.sh [SOURCE_ROOT]   (default: the checkout's src)
set -uo pipefail
if [ $# -gt 0 ]; then
    root=$1
else
    cd "$(dirname "$0")/.."
    root=src
fi
status=0

report() { # heading, then grep's file:line:text lines
    local what=$1 hits=$2
    [ -z "$hits" ] && return
    echo "check-layers: $what:" >&2
    sed 's/^/  /' <<<"$hits" >&2
    status=1
}

mapfile -t files < <(find "$root/screens" "$root/widgets" "$root/desktop" -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "check-layers: no sources under $root/screens, $root/widgets or $root/desktop" >&2
    exit 1
fi

# From the start of the line over code, character literals and whole string literals (a // comment
# ends the walk), to a string literal that holds an SQL keyword.
literal='^(?:[^"'"'"'/]|'"'"'(?:[^'"'"'\\]|\\.)*'"'"'|/(?!/)|"(?:[^"\\]|\\.)*")*"(?:[^"\\]|\\.)*?'
keyword='\b(?:SELECT|INSERT|UPDATE|DELETE\s+FROM|PRAGMA)\b'
report "SQL text in a screen, widget or desktop dialog (read through books/reads.h, change through an operation)" \
    "$(grep -nHP "$literal$keyword" "${files[@]}")"
report "SQLite called from a screen, widget or desktop dialog (it belongs under src/database)" \
    "$(grep -nHF 'sqlite3_' "${files[@]}")"
report "the connection taken by a screen, widget or desktop dialog (read through books/reads.h or services/book_reads.h)" \
    "$(grep -nHP '\bSql\s*&' "${files[@]}")"
# The other layers reach SQLite only through the database layer's functions.
report "SQLite called outside src/database (say what is needed in a function there)" \
    "$(grep -rnHF 'sqlite3_' "$root" --include='*.cpp' --include='*.h' --exclude-dir=database \
        --exclude-dir=screens --exclude-dir=widgets --exclude-dir=desktop)"

# Each layer includes only itself and the layers below it; the screens and the commands sit side
# by side at the top, and main.cpp above them all. The desktop dialogs serve the screens.
ranks='platform=0 database=1 books=2 sample_data=3 providers=4 services=5 widgets=6 desktop=7 screens=8 cli=8'
upward=$(grep -rnHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[a-z_]+/' "$root" \
    --include='*.cpp' --include='*.h' | awk -v root="$root/" -v ranks="$ranks" '
    BEGIN { n = split(ranks, pairs, " "); for (i = 1; i <= n; i++) { split(pairs[i], kv, "="); rank[kv[1]] = kv[2] } }
    {
        path = substr($0, length(root) + 1); split(path, parts, "/"); layer = parts[1]
        if (!(layer in rank)) next
        match($0, /include[[:space:]]*"[a-z_]+\//); target = substr($0, RSTART, RLENGTH - 1); sub(/.*"/, "", target)
        if (!(target in rank)) next
        if (rank[target] > rank[layer] || (rank[target] == rank[layer] && target != layer)) print
    }')
report "a layer includes one above it (platform < database < books < sample_data < providers < services < widgets < desktop < screens, cli)" \
    "$upward"

[ $status -eq 0 ] && echo "check-layers: the screens, widgets and desktop dialogs hold no SQL, and no layer includes one above it"
exit $status

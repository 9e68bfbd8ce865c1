#!/usr/bin/env bash
# Prints every report and the totals with two builds of the program on the same books and says
# whether their texts differ (pdftotext of each PDF, the totals' three lines). Each build gets its
# own copy of the books, since a newer build may upgrade the file.
#
#   bench/compare_reports.sh OLD_QUENVALE NEW_QUENVALE BOOKS.db [FROM TO]
#
# Exit status 0 when every text is the same, 1 otherwise.
set -euo pipefail

old="$1"
new="$2"
books="$3"
from="${4:-2026-04-01}"
to="${5:-2027-03-31}"
dir="$(mktemp -d /tmp/quenvale-compare-XXXXXX)"
trap 'rm -rf "$dir"' EXIT
export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/config"
mkdir -p "$HOME"
cp "$books" "$dir/old.db"
cp "$books" "$dir/new.db"

# A donor code, a region code and a head of one of that region's donors, for the reports that
# need them.
donor="$(sqlite3 "$books" 'SELECT donor_code FROM donors ORDER BY donor_code LIMIT 1')"
region="$(sqlite3 "$books" "SELECT d.region_code FROM transactions t JOIN donors d ON d.id = t.member_id
  WHERE d.region_code IS NOT NULL ORDER BY t.rowid LIMIT 1")"
head="$(sqlite3 "$books" "SELECT t.head_id FROM transactions t JOIN donors d ON d.id = t.member_id
  WHERE d.region_code = '$region' ORDER BY t.rowid LIMIT 1")"

status=0
run() { # run NAME ARGS...: the text of one report from each build
    local name="$1"
    shift
    for build in old new; do
        local bin="$old"
        [ "$build" = new ] && bin="$new"
        "$bin" report "$name" -o "$dir/$build-$name.pdf" --database "$dir/$build.db" \
            --from "$from" --to "$to" "$@" >/dev/null
        pdftotext -layout "$dir/$build-$name.pdf" "$dir/$build-$name.txt"
    done
    if cmp -s "$dir/old-$name.txt" "$dir/new-$name.txt"; then
        echo "same       $name ($(grep -c $'\f' "$dir/new-$name.txt") pages)"
    else
        echo "DIFFERENT  $name"
        status=1
    fi
}

for name in summary-alpha summary-seq ledger-income ledger-expense cashbook-date cashbook-manual \
    region-summary region-heads monthly-overview; do
    run "$name"
done
run donor --donor "$donor"
run region-head-ledger --region "$region" --head "$head"
run edit-log
run receipts --donor "$donor"
run donation-statements --donor "$donor"
run donation-statements

for build in old new; do
    bin="$old"
    [ "$build" = new ] && bin="$new"
    "$bin" totals --database "$dir/$build.db" --from "$from" --to "$to" >"$dir/$build-totals.txt"
done
if cmp -s "$dir/old-totals.txt" "$dir/new-totals.txt"; then
    echo "same       totals: $(tr '\n' ' ' <"$dir/new-totals.txt")"
else
    echo "DIFFERENT  totals"
    status=1
fi
exit "$status"

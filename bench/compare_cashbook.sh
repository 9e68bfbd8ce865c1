#!/usr/bin/env bash
# Times our date-order cash book against the same cash book made with ReportLab, on one synthetic
# ledger, alternating the two RUNS times each (the machine is shared, so medians are reported).
#
#   bench/compare_cashbook.sh [BUILD_DIR] [VOUCHERS] [RUNS]
#
# cpu s (user + system, from /usr/bin/time) is the steadier figure on a busy machine; the ratio is
# ours / ReportLab on it. Peak MB is the process's maximum resident set.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build}"
vouchers="${2:-100000}"
runs="${3:-5}"
dir="$(mktemp -d /tmp/quenvale-cashbook-compare-XXXXXX)"
trap 'rm -rf "$dir"' EXIT

"$build/bench/make_ledger" "$dir/ledger.db" "$vouchers" >/dev/null

# measure NAME COMMAND...: appends "wall cpu peakMB" of one run to $dir/NAME.
measure() {
    local name="$1"
    shift
    /usr/bin/time -f '%e %U %S %M' -o "$dir/time" "$@" >"$dir/out" 2>/dev/null
    read -r wall user sys kb <"$dir/time"
    awk -v w="$wall" -v u="$user" -v s="$sys" -v k="$kb" \
        'BEGIN {printf "%.2f %.2f %.1f\n", w, u + s, k / 1024}' >>"$dir/$name"
    # Pages: the first field both programs print.
    read -r pages _ <"$dir/out"
    echo "$pages" >"$dir/$name.pages"
}

for ((i = 1; i <= runs; i++)); do
    measure ours "$build/bench/report_bench" --one "$dir/ledger.db" cashbook-date "$dir/ours.pdf"
    measure reportlab /usr/bin/python3 "$here/reportlab_cashbook.py" "$dir/ledger.db" \
        "$dir/reportlab.pdf"
done

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
col() { awk -v c="$2" '{print $c}' "$dir/$1" | median; }

printf '%-10s %8s %7s %9s %9s %9s   (median of %d runs, %d vouchers)\n' \
    program pages bytes wall cpu peakMB "$runs" "$vouchers"
for p in ours reportlab; do
    pdf="$dir/$p.pdf"
    printf '%-10s %8s %7s %9s %9s %9s\n' "$p" "$(cat "$dir/$p.pages")" \
        "$(($(stat -c %s "$pdf") / 1024 / 1024))M" "$(col "$p" 1)" "$(col "$p" 2)" "$(col "$p" 3)"
done
echo "all runs (wall cpu peakMB):"
paste -d'|' "$dir/ours" "$dir/reportlab" | sed 's/^/  ours | reportlab: /'
awk -v o="$(col ours 2)" -v r="$(col reportlab 2)" -v ow="$(col ours 1)" -v rw="$(col reportlab 1)" \
    'BEGIN {printf "ratio ours/ReportLab: cpu %.3f, wall %.3f (target <= 0.333)\n", o / r, ow / rw}'

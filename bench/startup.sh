#!/bin/sh
# Start-up to a drawn window against its yardsticks: each run of
# `lexomir-bench paint FILE` runs the floor (`lexomir-bench floor FILE`) at
# once after it, and is followed at once by `LC_ALL=C sort -f FILE`, so all
# meet the same load on a shared machine. Prints every run and then, per file
# and platform, the medians: the main window mapped, the word list's first
# paint and the window settled, each also as a share of the paired sort, the
# first paint and the settled window as multiples of the floor, and the peak
# memory as a share of the file. With a display it adds
# the X platform; without one it runs itself under `xvfb-run -a` when that is
# installed, so one command gives both platforms:
#
#   bench/startup.sh build/lexomir-bench 5 /tmp/big1m.dic /tmp/big3m.dic /tmp/big10m.dic
#
# The older form with one file before the number of runs still works:
#
#   bench/startup.sh build/lexomir-bench big.dic 5
set -eu

if [ -z "${DISPLAY:-}" ] && [ -z "${LEXOMIR_STARTUP_NO_XVFB:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
    LEXOMIR_STARTUP_NO_XVFB=1 exec xvfb-run -a sh "$0" "$@"
fi

usage="usage: startup.sh LEXOMIR-BENCH RUNS FILE... | startup.sh LEXOMIR-BENCH FILE [RUNS]"
bench=${1:?$usage}
shift
case ${1:?$usage} in
*[!0-9]*)
    files=$1
    runs=${2:-5}
    ;;
*)
    runs=$1
    shift
    files="$*"
    ;;
esac
[ -n "$files" ] || { echo "$usage" >&2; exit 2; }
platforms=offscreen
[ -n "${DISPLAY:-}" ] && platforms="offscreen xcb"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for file in $files; do
    i=1
    while [ "$i" -le "$runs" ]; do
        for platform in $platforms; do
            line=$(QT_QPA_PLATFORM=$platform "$bench" paint "$file" 2>/dev/null)
            start=$(now_ms)
            LC_ALL=C sort -f "$file" >/dev/null
            sort_ms=$(awk -v a="$start" -v b="$(now_ms)" 'BEGIN { printf "%.0f", b - a }')
            echo "file=$file $line sort_ms=$sort_ms" | tee -a "$results"
        done
        i=$((i + 1))
    done
done

for file in $files; do
    for platform in $platforms; do
        grep "^file=$file platform=$platform " "$results" | awk -v p="$platform" -v f="$file" '
            function field(name,   i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2) }
            function median(a, n,   i, j, t) {
                for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
                return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
            }
            # "+ 0" makes each a number: fields are strings, which compare
            # as text ("1001" < "703") in the median.
            { n++; sorted[n] = field("sort_ms") + 0
              mapped[n] = field("mapped_ms") + 0; paint[n] = field("paint_ms") + 0; settled[n] = field("settled_ms") + 0
              mappedr[n] = mapped[n] / sorted[n]; paintr[n] = paint[n] / sorted[n]; settledr[n] = settled[n] / sorted[n]
              peak[n] = field("peak_per_file") + 0; words = field("words")
              floor[n] = field("floor_ms") + 0; paintf[n] = field("paint_per_floor") + 0; settledf[n] = field("settled_per_floor") + 0 }
            END { printf "median file=%s platform=%s words=%s runs=%d sort_ms=%.0f floor_ms=%.0f mapped_ms=%.0f paint_ms=%.0f settled_ms=%.0f mapped_per_sort=%.3f paint_per_sort=%.3f settled_per_sort=%.3f paint_per_floor=%.3f settled_per_floor=%.3f peak_per_file=%.3f\n",
                         f, p, words, n, median(sorted, n), median(floor, n), median(mapped, n), median(paint, n), median(settled, n),
                         median(mappedr, n), median(paintr, n), median(settledr, n), median(paintf, n), median(settledf, n), median(peak, n) }'
    done
done

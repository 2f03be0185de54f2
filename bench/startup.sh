#!/bin/sh
# Start-up to a drawn window against its yardstick, in pairs: each run of
# `lexomir-bench paint FILE` is followed at once by `LC_ALL=C sort -f FILE`,
# so both meet the same load on a shared machine. Prints every pair and then
# the medians per platform. Run it under xvfb-run to add the X platform:
#
#   xvfb-run -a bench/startup.sh build/lexomir-bench big.dic 5
set -eu

bench=${1:?usage: startup.sh LEXOMIR-BENCH FILE [RUNS]}
file=${2:?usage: startup.sh LEXOMIR-BENCH FILE [RUNS]}
runs=${3:-5}
platforms=offscreen
[ -n "${DISPLAY:-}" ] && platforms="offscreen xcb"

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }

results=$(mktemp)
trap 'rm -f "$results"' EXIT
i=1
while [ "$i" -le "$runs" ]; do
    for platform in $platforms; do
        line=$(QT_QPA_PLATFORM=$platform "$bench" paint "$file" 2>/dev/null)
        start=$(now_ms)
        LC_ALL=C sort -f "$file" >/dev/null
        sort_ms=$(awk -v a="$start" -v b="$(now_ms)" 'BEGIN { printf "%.0f", b - a }')
        echo "$line sort_ms=$sort_ms" | tee -a "$results"
    done
    i=$((i + 1))
done

for platform in $platforms; do
    grep "^platform=$platform " "$results" | awk -v p="$platform" '
        function field(name,   i) { for (i = 1; i <= NF; i++) if (index($i, name "=") == 1) return substr($i, length(name) + 2) }
        function median(a, n,   i, j, t) {
            for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        { n++; paint[n] = field("paint_ms"); sorted[n] = field("sort_ms"); ratio[n] = paint[n] / sorted[n]
          settled[n] = field("settled_ms")
          peak[n] = field("peak_per_file"); words = field("words") }
        END { printf "median platform=%s words=%s runs=%d paint_ms=%.0f sort_ms=%.0f paint_per_sort=%.3f settled_ms=%.0f peak_per_file=%.2f\n",
                     p, words, n, median(paint, n), median(sorted, n), median(ratio, n), median(settled, n), median(peak, n) }'
done

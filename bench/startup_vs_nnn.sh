#!/usr/bin/env bash
# Start-up to the first complete screen, bv9 beside nnn in the same run, in 30, 2,844 and
# 20,000 files (termbench: 80x25). The two programs take turns, ROUNDS times, RUNS starts each
# after a warm-up, so that a change in the machine's load falls on both: each figure is the
# median of the rounds' medians, and the ratio is the median of the rounds' ratios.
# Run by hand on a release build: bench/startup_vs_nnn.sh [bv9]. Needs python3-pyte and nnn.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
tb=${TERMBENCH:-$top/../shared/tools/termbench}
fix=${FIXTURES:-/tmp/bv9-fixtures}
bin=$(realpath "${1:-$top/build/bv9}")
runs=${RUNS:-5}
rounds=${ROUNDS:-5}
nnn=$(command -v nnn) || { echo "nnn is not installed" >&2; exit 1; }

"$tb/mkfixtures" "$fix" 30 2844 20000 >/dev/null

median() {  # ready-regex quit-key... -- command
  local ready=$1; shift
  local quit=()
  while [ "$1" != -- ]; do quit+=(--quit "$1"); shift; done
  shift
  "$tb/termbench" -q -r "$runs" --warmup 1 -n 1 --cwd "$dir" --clean-env --env LANG=C.UTF-8 \
    --env BV9_DRIVE_C=/ --ready "$ready" "${quit[@]}" -- "$@" 2>/dev/null | tail -n 1 |
    python3 -c 'import json, sys; print(json.load(sys.stdin)["startup_ms"]["median"])'
}

printf '%-8s %10s %10s %8s   %s\n' files "bv9 ms" "nnn ms" ratio "rounds' ratios"
for n in 30 2844 20000; do
  dir="$fix/d$n"
  # The larger set is more than the list holds: bv9's screen is complete with its report.
  ready=$([ "$n" = 20000 ] && echo 'Too many Files!' || echo 'FILE0001\.TXT[\s\S]*Path:')
  pairs=()
  for _ in $(seq "$rounds"); do
    b=$(median "$ready" '<esc>' y -- "$bin")
    m=$(median 'file0001' q -- "$nnn")
    pairs+=("$b,$m")
  done
  python3 - "$n" "${pairs[@]}" <<'PY'
import statistics, sys
n, pairs = sys.argv[1], [tuple(map(float, p.split(","))) for p in sys.argv[2:]]
b = statistics.median(p[0] for p in pairs)
m = statistics.median(p[1] for p in pairs)
ratios = [p[0] / p[1] for p in pairs]
print("%-8s %10.2f %10.2f %8.2f   %s" % (n, b, m, statistics.median(ratios),
                                        " ".join("%.2f" % r for r in ratios)))
PY
done

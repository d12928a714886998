#!/usr/bin/env bash
# Times the start of the command line as whole processes: `stylor-cli show TextHeightE` (start-up
# with the shipped BasicFont.fnt in the working folder, one field printed) against /bin/true in
# the same hyperfine run, and prints the ratio of their medians beside the limit.
# Then, when window_start_bench was built beside it, the window's start-up (built, shown, started
# in a folder) with a large single-line font (bench/large_lff.py) named by default.mch, against
# 100 ms and beside the start with the shipped font in the same run:
#   the window's start with the large font                    <= 1.0 x 100 ms
# Usage: bench/startup.sh [STYLOR-CLI [RUNS]]   (default build-release/bin/stylor-cli, 1000 runs)
# Build first: cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DSTYLOR_BENCH=ON
#              cmake --build build-release --target stylor-cli window_start_bench
# Exit status 1 when a ratio is over its limit.
set -euo pipefail
cd "$(dirname "$0")/.."
bench=$PWD/bench

limit=1.6
cli=$(realpath "${1:-build-release/bin/stylor-cli}")
runs=${2:-1000}
command -v hyperfine >/dev/null || { echo "hyperfine is missing: apt-get install -y hyperfine" >&2; exit 2; }
[[ -x "$cli" ]] || { echo "no stylor-cli at $cli: build it first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fonts/BasicFont.fnt "$work/"
cd "$work"
"$cli" show TextHeightE >/dev/null  # a start that fails would time an error message

# Outlier warnings are the rule on a shared machine; the medians stand up to them.
if ! hyperfine -N --warmup 50 --runs "$runs" --export-json times.json \
    '/bin/true' "$cli show TextHeightE" >hyperfine.log 2>&1; then
  cat hyperfine.log >&2
  exit 2
fi
status=0
python3 - "$limit" <<'PY' || status=1
import json, sys
limit = float(sys.argv[1])
results = json.load(open("times.json"))["results"]
true, cli = (r["median"] * 1000 for r in results)
ratio = cli / true
print(f"/bin/true                  median {true:.3f} ms")
print(f"stylor-cli show TextHeightE median {cli:.3f} ms")
print(f"ratio {ratio:.2f}x against the limit {limit}x: {'within' if ratio <= limit else 'OVER'}")
sys.exit(0 if ratio <= limit else 1)
PY

window_bench=$(dirname "$cli")/window_start_bench
if [[ ! -x "$window_bench" ]]; then
  echo "no window_start_bench beside stylor-cli: the window's start-up is not timed"
  exit "$status"
fi
mkdir shipped large-font config
cp BasicFont.fnt shipped/
(cd large-font && python3 "$bench/large_lff.py" && cp ../BasicFont.fnt . &&
  "$cli" --font large.lff save-machine default.mch)
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  STYLOR_BENCH_LARGE_FONT_FOLDER="$work/large-font" \
  STYLOR_BENCH_SHIPPED_FONT_FOLDER="$work/shipped" \
  "$window_bench" --benchmark_repetitions=5 --benchmark_format=json >window.json 2>window.log ||
  { cat window.log >&2; exit 2; }
python3 - <<'PY' || status=1
import json, statistics, sys
runs = json.load(open("window.json"))["benchmarks"]
def median(name, key):
    return statistics.median(r[key] for r in runs
                             if r["run_name"] == name and r.get("run_type") == "iteration")
limit = 100.0
for key, what in (("real_time", "wall"), ("cpu_time", "CPU")):
    large = median("BM_StartWithLargeFont", key)
    shipped = median("BM_StartWithShippedFont", key)
    print(f"window start, large font ({what:4s}) median {large:7.2f} ms  limit {limit:.0f} ms  "
          f"ratio {large / limit:.2f}  {'ok' if large <= limit else 'OVER'}"
          f"   (shipped font {shipped:.2f} ms, {large / shipped:.2f}x)")
sys.exit(0 if median("BM_StartWithLargeFont", "real_time") <= limit else 1)
PY
exit "$status"

#!/usr/bin/env bash
# Builds the fuzz targets (in the sanitizer build, build/asan) and runs every fuzz target for SECONDS each
# (20 by default: the bounded run of the test command), as many at once as there are cores. The seed corpus and the kept regression inputs of a target are replayed first.
#   fuzz/run.sh [SECONDS] [TARGET...]      e.g. fuzz/run.sh 600 for the longer run
# Prints executions and coverage per target; exits non-zero when any target found something, leaving
# the input under build/asan/fuzz-work/findings/TARGET/ and the log under build/asan/fuzz-work/logs/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-20}
shift || true
case "$seconds" in
  '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS] [TARGET...]" >&2; exit 2 ;;
esac

cmake --preset asan >/dev/null
cmake --build --preset fuzz -j "${IDLE_JOBS:-$(nproc)}"

bin=$root/build/asan/fuzz
work=$root/build/asan/fuzz-work
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("${f##*/fuzz_}"); done
fi

# One run: the log and the exit status go to files, so that several can run at once.
run_one() {
  local t=$1 exe=$bin/fuzz_$1 log=$work/logs/$1.log status=0
  local dirs=("$work/corpus/$t" "$root/fuzz/corpus/$t")
  [ -d "$root/fuzz/regressions/$t" ] && dirs+=("$root/fuzz/regressions/$t")
  # Sanitizer reports on: a finding ends the run with a non-zero status and keeps its input.
  "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$work/findings/$t/" "${dirs[@]}" >"$log" 2>&1 || status=$?
  echo "$status" >"$work/logs/$t.status"
}

# Each target is one single-threaded process: as many run at once as there are cores (IDLE_JOBS).
parallel=${IDLE_JOBS:-$(nproc)}
failed=()
runnable=()
for t in "${targets[@]}"; do
  if [ ! -x "$bin/fuzz_$t" ]; then
    echo "no fuzz target '$t' in $bin" >&2
    failed+=("$t")
    continue
  fi
  mkdir -p "$work/corpus/$t" "$work/findings/$t" "$work/logs"
  rm -f "$work/logs/$t.status"
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run_one "$t" &
  runnable+=("$t")
done
wait

printf '%-18s %10s %8s %8s %8s  %s\n' target executions cov ft corpus result
for t in "${runnable[@]}"; do
  log=$work/logs/$t.log
  status=$(cat "$work/logs/$t.status" 2>/dev/null || echo 1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$last")
  result=clean
  if [ "$status" -ne 0 ]; then
    result="FINDING (status $status), see $log"
    failed+=("$t")
  fi
  printf '%-18s %10s %8s %8s %8s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$result"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|FINDING|SUMMARY|^    #[0-9]+ |Test unit written' "$log" | head -n 40 >&2 || true
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found something in: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Runs each fuzz target of build-fuzz for a bounded time and prints what it did.
#   tests/fuzz/run_fuzzers.sh [seconds per target] [target...]
# Each target starts from its committed seeds (tests/fuzz/corpus/<target>) and the
# project's fixtures, and keeps what it learns in build-fuzz/corpus/<target> for the next
# run. An input that crashes a target or breaks one of its checks is saved under
# build-fuzz/findings/ and makes the script fail; add it to tests/fuzz/corpus/<target>
# and write a regression test for it.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(fuzz_catalogue fuzz_size_rules fuzz_search fuzz_facts fuzz_sources)
  # The disk layout target, where the build reads file systems.
  if [ -x build-fuzz/tests/fuzz/fuzz_disk_layout ]; then targets+=(fuzz_disk_layout); fi
fi

declare -A max_len=([fuzz_catalogue]=4096 [fuzz_size_rules]=8192 [fuzz_search]=12000
  [fuzz_facts]=16384 [fuzz_sources]=24000 [fuzz_disk_layout]=262144)
declare -A extra=([fuzz_catalogue]="-dict=tests/fuzz/catalogue.dict"
  [fuzz_disk_layout]="-malloc_limit_mb=16384")
# The disk layout is read by libtsk in a child process whose bound on memory makes a damaged
# size's allocation fail, as in the program, where libtsk takes it as an error: not a finding.
declare -A environment=([fuzz_disk_layout]="ASAN_OPTIONS=allocator_may_return_null=1")

status=0
for target in "${targets[@]}"; do
  program=build-fuzz/tests/fuzz/$target
  corpus=build-fuzz/corpus/$target
  findings=build-fuzz/findings
  mkdir -p "$corpus" "$findings"
  log=build-fuzz/$target.log
  echo "== $target: ${seconds} s"
  set +e
  # shellcheck disable=SC2086
  env ${environment[$target]:-} "$program" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len="${max_len[$target]:-4096}" ${extra[$target]:-} -print_final_stats=1 \
    -artifact_prefix="$findings/$target-" "$corpus" "tests/fuzz/corpus/$target" \
    tests/fixtures >"$log" 2>&1
  result=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
  if [ $result -eq 0 ]; then
    echo "   ${runs:-?} executions, ${coverage:-cov: ?}, corpus $(ls "$corpus" | wc -l) inputs, no finding"
  else
    status=1
    echo "   FINDING (exit $result); the input is in $findings; the end of $log:"
    tail -40 "$log" | sed 's/^/   /'
  fi
done
exit $status

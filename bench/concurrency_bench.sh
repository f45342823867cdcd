#!/usr/bin/env bash
# Concurrency benchmark: 1, 2, 4 and 8 writer sessions inserting single rows in autocommit, into
# ONE shared table and into SEPARATE tables (one per writer), with 2 reader sessions counting the
# rows alongside. Sessions are threads of one process (bench/concurrency_bench.cpp), as the
# server runs its connections; the database is a fresh one on disk (TMPDIR) with the engine's
# usual full sync per commit.
#
# Prints, per run, total rows/s, p99 latency per statement of writers and readers, and the
# readers' p99 with no writer running (over the same tables, after the writers stop), then whether
# the targets are met:
#   - 4 writers on one table reach at least 70% of one writer's throughput;
#   - readers never wait on writers: their p99 while writers run stays within 5 ms (the p99 with
#     no writer is shown beside it for reference).
# It reports and does not gate: the exit status is 0 unless the driver cannot run.
#
#   bash bench/concurrency_bench.sh [--driver PATH] [--seconds S] [--readers N]
#
# Without --driver it builds the concurrency_bench target in build/ (configuring build/ when
# needed).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
driver=
seconds=3
readers=2
ratio_target=70
reader_target_ms=5

while [[ $# -gt 0 ]]; do
  case $1 in
    --driver) driver=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --readers) readers=$2; shift 2 ;;
    -h | --help) sed -n '2,20p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "concurrency_bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

if [[ -z $driver ]]; then
  driver=$repo/build/bin/concurrency_bench
  [[ -f $repo/build/CMakeCache.txt ]] ||
    cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  echo "concurrency_bench: building the driver in build/"
  cmake --build "$repo/build" -j2 --target concurrency_bench >/dev/null
fi
[[ -x $driver ]] || { echo "concurrency_bench: no driver at '$driver'" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/concurrency_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

results=$work/results.tsv
n=0
for layout in one separate; do
  for writers in 1 2 4 8; do
    n=$((n + 1))
    "$driver" "$work/run$n" "$writers" "$layout" "$readers" "$seconds" >"$work/out"
    if [[ $n -eq 1 ]]; then head -1 "$work/out" >"$results"; fi
    tail -n +2 "$work/out" >>"$results"
  done
done

column -t -s $'\t' "$results"
echo
awk -F'\t' -v ratio_target="$ratio_target" -v target="$reader_target_ms" '
  NR == 1 { next }
  $2 == "one" && $1 == 1 { one = $4 }
  $2 == "one" && $1 == 4 { four = $4 }
  $9 > 0 { errors += $9 }
  $7 + 0 >= worst { worst = $7; worst_at = $1 " writers, " $2 " table(s)" }
  END {
    pct = one > 0 ? 100 * four / one : 0
    printf "4 writers on one table: %.0f%% of one writer'"'"'s throughput (target >= %d%%): %s\n",
           pct, ratio_target, pct >= ratio_target ? "met" : "NOT met"
    printf "readers beside writers: worst p99 %.2f ms (%s; target <= %d ms): %s\n",
           worst, worst_at, target, worst <= target ? "met" : "NOT met"
    if (errors > 0) printf "statements failed during the runs: %d (lock timeouts or deadlocks)\n", errors
  }' "$results"

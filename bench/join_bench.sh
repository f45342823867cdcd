#!/usr/bin/env bash
# Join benchmark: sqlshell against the sqlite3 command-line tool on the same data in one run.
#   small: chains and stars of 4 to 64 small tables (a few rows each, no index) whose WHERE
#          equalities are listed in a shuffled order;
#   big:   3- to 6-table joins over an order book of N orders and N line items (keys indexed),
#          with GROUP BY and ORDER BY.
# Each query is one run of each tool (GNU time: wall time, peak memory), its rows compared between
# the two as sorted lists. A query still running after --timeout seconds counts as that long and
# is marked. It reports and does not gate: the exit status is 0 unless set-up fails or the two
# engines' answers differ.
#
#   bash bench/join_bench.sh [--sqlshell PATH] [--rows N] [--timeout S] [--only REGEX] [--keep]
#
# Without --sqlshell it uses build/bin/sqlshell, building it first when missing. Needs sqlite3,
# python3, GNU time and timeout.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
sqlshell=${SQLSHELL:-}
rows=100000
limit=60
only=.
keep=0

while [[ $# -gt 0 ]]; do
  case $1 in
    --sqlshell) sqlshell=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --timeout) limit=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,16p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "join_bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

for tool in sqlite3 python3 /usr/bin/time timeout; do
  command -v "$tool" >/dev/null || { echo "join_bench: $tool is missing" >&2; exit 1; }
done
if [[ -z $sqlshell ]]; then
  sqlshell=$repo/build/bin/sqlshell
  if [[ ! -x $sqlshell ]]; then
    echo "join_bench: building sqlshell in build/"
    cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$repo/build" -j2 --target sqlshell >/dev/null
  fi
fi
[[ -x $sqlshell ]] || { echo "join_bench: no sqlshell at '$sqlshell'" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/join_bench.XXXXXX")
if [[ $keep == 1 ]]; then echo "join_bench: keeping $work"; else trap 'rm -rf "$work"' EXIT; fi
sql=$work/sql
root=$work/ours
mkdir -p "$work/lite"

fail() {
  echo "join_bench: FAILED: $*" >&2
  exit 1
}
run() {  # a set-up command: fails on a non-zero status or an error message in its output
  local out
  out=$("$@" 2>&1) || fail "$* exited with an error:
$out"
  if grep -q '^Msg [0-9]' <<<"$out"; then fail "$*:
$out"; fi
}

echo "join_bench: generating scripts ($rows orders)"
python3 "$repo/bench/gen_join_bench.py" "$sql" --rows "$rows"
echo "join_bench: loading both engines (not timed)"
run "$sqlshell" --data-root "$root" --create-instance -Q "CREATE DATABASE small"
run "$sqlshell" --data-root "$root" -Q "CREATE DATABASE big"
run "$sqlshell" --data-root "$root" -d small -i "$sql/small_schema.tsql"
run "$sqlshell" --data-root "$root" -d big -i "$sql/big_schema.tsql"
run sqlite3 -bail "$work/lite/small.db" ".read $sql/small_schema.sqlite.sql"
run sqlite3 -bail "$work/lite/big.db" ".read $sql/big_schema.sqlite.sql"

# timed OUT COMMAND...: one run; prints "seconds megabytes" (seconds = the limit when cut off,
# with a '>' before it).
timed() {
  local out=$1 s kb
  shift
  if ! /usr/bin/time -f '%e %M' -o "$out.time" timeout "$limit" "$@" >"$out" 2>&1; then
    if [[ $(head -c 7 "$out.time") == "Command" ]]; then
      echo ">$limit 0"
      return
    fi
    fail "$* exited with an error: $(tail -n 5 "$out")"
  fi
  grep -q '^Msg [0-9]' "$out" && fail "$*: $(grep -m1 -A1 '^Msg [0-9]' "$out")"
  read -r s kb < <(tail -n 1 "$out.time")
  echo "$s $(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')"
}

printf '%-22s %9s %9s %8s %9s %9s\n' query "ours s" "sqlite s" "time x" "ours MB" "rows"
tot_ours=0
tot_lite=0
slow=0
while read -r name; do
  [[ $name =~ $only ]] || continue
  db=small
  [[ $name == big* ]] && db=big
  read -r t_ours m_ours < <(timed "$work/out.ours.$name" "$sqlshell" --data-root "$root" -d "$db" \
    --tsv -i "$sql/q_$name.tsql")
  read -r t_lite _ < <(timed "$work/out.lite.$name" sqlite3 -bail -separator $'\t' \
    "$work/lite/$db.db" ".read $sql/q_$name.sqlite.sql")
  nrows=-
  if [[ $t_ours != '>'* && $t_lite != '>'* ]]; then
    # Rows of ours: the TSV lines after the header; both sides sorted.
    tail -n +2 "$work/out.ours.$name" | grep -v '^$' | sort >"$work/rows.ours.$name"
    grep -v '^$' "$work/out.lite.$name" | sort >"$work/rows.lite.$name"
    cmp -s "$work/rows.ours.$name" "$work/rows.lite.$name" ||
      fail "$name: answers differ (see $work; use --keep)"
    nrows=$(wc -l <"$work/rows.ours.$name")
  fi
  ratio=$(awk -v a="${t_ours#>}" -v b="${t_lite#>}" 'BEGIN { if (b <= 0) b = 0.01; printf "%.1f", a / b }')
  printf '%-22s %9s %9s %8s %9s %9s\n' "$name" "$t_ours" "$t_lite" "$ratio" "$m_ours" "$nrows"
  tot_ours=$(awk -v a="$tot_ours" -v b="${t_ours#>}" 'BEGIN { print a + b }')
  tot_lite=$(awk -v a="$tot_lite" -v b="${t_lite#>}" 'BEGIN { print a + b }')
  slow=$(awk -v s="$slow" -v t="${t_ours#>}" 'BEGIN { print s + (t > 1 ? 1 : 0) }')
done <"$sql/queries"
printf '%-22s %9s %9s %8s\n' total "$tot_ours" "$tot_lite" \
  "$(awk -v a="$tot_ours" -v b="$tot_lite" 'BEGIN { if (b <= 0) b = 0.01; printf "%.1f", a / b }')"
echo "join_bench: queries over 1 s: $slow (target 0); total within 3x sqlite3's: \
$(awk -v a="$tot_ours" -v b="$tot_lite" 'BEGIN { print (a <= 3 * b ? "yes" : "NO") }')"

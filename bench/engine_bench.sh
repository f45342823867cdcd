#!/usr/bin/env bash
# Engine benchmark: sqlshell against the sqlite3 command-line tool doing the same work on the same
# machine in one run.
#   (1)  100,000 single-row INSERTs into a 20-column table (int, nvarchar(50), money, datetime and
#        float columns) in one transaction, sent as one batch;
#   (1b) the same INSERTs with GO after every 1000 (sqlshell only, for comparison with (1));
#   (2)  over that table and a second one of 100,000 rows with an int primary key, a count with a
#        correlated scalar subquery on the second table's key. The second table is loaded
#        beforehand, outside the timing.
#   (3)  a stored procedure that loops over a cursor on the second table and updates each row by
#        its key, in one transaction, beside sqlite3 running the same 100,000 UPDATEs in one
#        transaction (target: within 5x).
# Each timed step is one run of the tool; GNU time gives wall time and peak RSS. The table shows
# ours/sqlite3 ratios and whether ours is within the targets: time within 3x SQLite's, peak memory
# below 256 MB. It reports and does not gate: the exit status is 0 unless a command fails or the
# two engines' answers differ.
#
#   bash bench/engine_bench.sh [--sqlshell PATH] [--rows N] [--keep]
#
# Without --sqlshell it uses build/bin/sqlshell, building it first when missing. Needs sqlite3,
# python3 and GNU time (Debian packages sqlite3, python3, time).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
sqlshell=${SQLSHELL:-}
rows=100000
keep=0
time_target=3
memory_target_mb=256

while [[ $# -gt 0 ]]; do
  case $1 in
    --sqlshell) sqlshell=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,20p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "engine_bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

for tool in sqlite3 python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || {
    echo "engine_bench: $tool is missing (apt-get install sqlite3 python3 time)" >&2
    exit 1
  }
done
if [[ -z $sqlshell ]]; then
  sqlshell=$repo/build/bin/sqlshell
  if [[ ! -x $sqlshell ]]; then
    echo "engine_bench: building sqlshell in build/"
    cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$repo/build" -j2 --target sqlshell >/dev/null
  fi
fi
[[ -x $sqlshell ]] || { echo "engine_bench: no sqlshell at '$sqlshell'" >&2; exit 1; }
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$(dirname "$sqlshell")/../CMakeCache.txt" \
  2>/dev/null || true)
build_type=${build_type:-"the project's default build type (RelWithDebInfo)"}

work=$(mktemp -d "${TMPDIR:-/tmp}/engine_bench.XXXXXX")
if [[ $keep == 1 ]]; then
  echo "engine_bench: keeping $work"
else
  trap 'rm -rf "$work"' EXIT
fi
sql=$work/sql
lite_db=$work/sqlite/bench.db
root=$work/ours
mkdir -p "$work/sqlite"

fail() {
  echo "engine_bench: FAILED: $*" >&2
  exit 1
}

# Runs a command (not timed); fails on a non-zero status or an error message in its output.
run() {
  local out
  out=$("$@" 2>&1) || fail "$* exited with an error:
$out"
  if grep -q '^Msg [0-9]' <<<"$out"; then fail "$*:
$out"; fi
  printf '%s' "$out"
}

ours() {
  "$sqlshell" --data-root "$root" "$@"
}

# timed NAME COMMAND...: one run under GNU time; sets secs_NAME and mb_NAME; output in out.NAME.
declare -A secs mb
timed() {
  local name=$1 s kb
  shift
  /usr/bin/time -f '%e %M' -o "$work/time.$name" "$@" >"$work/out.$name" 2>&1 ||
    fail "$* exited with an error:
$(tail -n 20 "$work/out.$name")"
  if grep -q '^Msg [0-9]' "$work/out.$name"; then
    fail "$*: $(grep -m1 -A1 '^Msg [0-9]' "$work/out.$name")"
  fi
  read -r s kb <"$work/time.$name"
  secs[$name]=$s
  mb[$name]=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
}

# The single number a count printed (last line holding only digits).
count_in() {
  grep -E '^[0-9]+$' "$1" | tail -n 1
}

echo "engine_bench: generating scripts for $rows rows"
python3 "$repo/bench/gen_bench_sql.py" "$sql" --rows "$rows"

# Set-up, not timed: databases and tables.
run ours --create-instance -Q "CREATE DATABASE bench" >/dev/null
run ours -Q "CREATE DATABASE bench_go" >/dev/null
run ours -d bench -i "$sql/schema.tsql" >/dev/null
run ours -d bench_go -i "$sql/schema.tsql" >/dev/null
run sqlite3 -bail "$lite_db" ".read $sql/schema.sqlite.sql" >/dev/null

echo "engine_bench: (1) $rows INSERTs in one transaction"
timed lite_insert sqlite3 -bail "$lite_db" ".read $sql/insert.sqlite.sql"
timed ours_insert "$sqlshell" --data-root "$root" -d bench -i "$sql/insert.tsql"
timed ours_insert_go "$sqlshell" --data-root "$root" -d bench_go -i "$sql/insert_go.tsql"
n_lite=$(run sqlite3 "$lite_db" "SELECT COUNT(*) FROM t1;")
n_ours=$(run ours -d bench --tsv -Q "SELECT COUNT(*) FROM t1" | grep -E '^[0-9]+$')
n_ours_go=$(run ours -d bench_go --tsv -Q "SELECT COUNT(*) FROM t1" | grep -E '^[0-9]+$')
[[ $n_lite == "$rows" && $n_ours == "$rows" && $n_ours_go == "$rows" ]] ||
  fail "row counts after (1): sqlite3 $n_lite, ours $n_ours, ours with GO $n_ours_go (want $rows)"

echo "engine_bench: loading t2 ($rows rows; not timed)"
run sqlite3 -bail "$lite_db" ".read $sql/load2.sqlite.sql" >/dev/null
run ours -d bench -i "$sql/load2.tsql" >/dev/null

echo "engine_bench: (2) count with a correlated scalar subquery"
timed lite_query sqlite3 -bail "$lite_db" ".read $sql/query.sqlite.sql"
timed ours_query "$sqlshell" --data-root "$root" -d bench --tsv -i "$sql/query.tsql"
a_lite=$(count_in "$work/out.lite_query")
a_ours=$(count_in "$work/out.ours_query")
[[ -n $a_lite && $a_lite == "$a_ours" ]] ||
  fail "(2) answers differ: sqlite3 '$a_lite', ours '$a_ours'"

echo "engine_bench: (3) cursor loop updating every row of t2"
cat >"$sql/loop.tsql" <<'EOF2'
CREATE PROCEDURE bench_loop AS
BEGIN
  DECLARE @id int, @v int
  DECLARE c CURSOR FOR SELECT id, v FROM t2
  OPEN c
  FETCH NEXT FROM c INTO @id, @v
  WHILE @@FETCH_STATUS = 0
  BEGIN
    UPDATE t2 SET v = @v + 1 WHERE id = @id
    FETCH NEXT FROM c INTO @id, @v
  END
  CLOSE c
  DEALLOCATE c
END
EOF2
run ours -d bench -i "$sql/loop.tsql" >/dev/null
python3 - "$rows" >"$sql/loop.sqlite.sql" <<'EOF2'
import sys
n = int(sys.argv[1])
print("BEGIN;")
for i in range(n):
    print(f"UPDATE t2 SET v = v + 1 WHERE id = {i};")
print("COMMIT;")
EOF2
t2_key=$(run sqlite3 "$lite_db" "SELECT MIN(id) FROM t2;")
if [[ $t2_key != 0 ]]; then
  # The update script names keys 0..rows-1; keep it true to the table's keys.
  run sqlite3 "$lite_db" "SELECT id FROM t2 ORDER BY id;" |
    awk 'BEGIN { print "BEGIN;" } { print "UPDATE t2 SET v = v + 1 WHERE id = " $1 ";" }
         END { print "COMMIT;" }' >"$sql/loop.sqlite.sql"
fi
timed lite_loop sqlite3 -bail "$lite_db" ".read $sql/loop.sqlite.sql"
timed ours_loop "$sqlshell" --data-root "$root" -d bench -Q \
  "SET NOCOUNT ON; BEGIN TRAN; EXEC bench_loop; COMMIT"
s_lite=$(run sqlite3 "$lite_db" "SELECT SUM(v) FROM t2;")
s_ours=$(run ours -d bench --tsv -Q "SELECT SUM(v) FROM t2" | grep -E '^[0-9]+$')
[[ $s_lite == "$s_ours" ]] || fail "(3) sums after the loop differ: sqlite3 $s_lite, ours $s_ours"

verdict() {  # ratio target -> "yes"/"NO"
  awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "yes" : "NO") }'
}
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) b = 0.01; printf "%.1f", a / b }'
}

echo
echo "engine_bench: $rows rows; sqlshell at $sqlshell, $build_type;"
echo "  $(sqlite3 --version | cut -d' ' -f1-2 | sed 's/^/sqlite3 /'); $(nproc) cores; $(uname -r)"
printf '%-44s %9s %9s %9s %9s %8s %12s %10s\n' work "ours s" "sqlite s" "time x" "ours MB" \
  "sqlite MB" "time<=${time_target}x" "mem<${memory_target_mb}MB"
line() {  # label ours-key sqlite-key [time target]
  local t r m
  t=$(ratio "${secs[$2]}" "${secs[$3]}")
  r=$(verdict "$t" "${4:-$time_target}")
  m=$(awk -v m="${mb[$2]}" -v t="$memory_target_mb" 'BEGIN { print (m < t ? "yes" : "NO") }')
  printf '%-44s %9s %9s %9s %9s %8s %12s %10s\n' "$1" "${secs[$2]}" "${secs[$3]}" "$t" \
    "${mb[$2]}" "${mb[$3]}" "$r" "$m"
}
line "(1) INSERTs, one transaction, one batch" ours_insert lite_insert
line "(1b) INSERTs, one transaction, GO every 1000" ours_insert_go lite_insert
line "(2) COUNT with correlated subquery" ours_query lite_query
line "(3) cursor loop, 100k UPDATEs (target 5x)" ours_loop lite_loop 5
echo "(2) answer: $a_ours rows (both engines)"

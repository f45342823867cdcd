#!/usr/bin/env bash
# TDS benchmark: sqlserverd on a free loopback port (engine/tds/tests/with_sqlserverd.sh), driven
# through pyodbc and FreeTDS's ODBC driver (bench/tds_bench.py):
#   (1) a 100,000-row SELECT (`--rows`: int, nvarchar(50), money, datetime, float columns)
#       streamed over TDS, beside the same query run in-process by sqlshell;
#   (2) 10,000 parameterized single-row INSERTs (`--round-trips`), each an sp_executesql RPC
#       (target: at least 5000 a second): in one transaction, as pyodbc connects by default; then
#       in autocommit, each a commit flushed to disk (bounded by the disk's flush time); the rows
#       then counted; and as many parameterized SELECTs;
#   (3) 8 clients (`--writers`) each inserting 2,000 single rows (`--each`) in autocommit into one
#       table, the rows then counted (none may be lost);
#   (4) the server's peak memory (VmHWM) after all of it.
# Beside the round trips' wall time it shows the server's own CPU time for them (from /proc), the
# rate one free core would give the server whatever the client costs.
# It reports and does not gate: the exit status is 0 unless a command fails.
#
#   bash bench/tds_bench.sh [--build DIR] [--rows N] [--round-trips N] [--writers N] [--each N]
#
# Uses DIR/bin/sqlshell and DIR/bin/sqlserverd (default build/, building them when missing). Needs
# python3-pyodbc and tdsodbc (tools/packages.sh).
#
# One run (RelWithDebInfo, the 2 cores otherwise idle, 2026-12-18):
#   SELECT of 100000 rows in-process (sqlshell): 0.30 s, 329080 rows/s (process start and text
#     output included)
#   SELECT of 100000 rows over TDS (pyodbc):    0.15 s, 654942 rows/s
#   sp_executesql round trips: 10000 in 2.04 s, 4913/s (target 5000/s: missed; two more runs gave
#     4808/s and 4879/s)
#     of which sqlserverd's CPU: 1.37 s, 7299 round trips per CPU second
#   8 clients inserting: 5206 rows in 3.20 s, 1627 rows/s (each row a commit, synced to disk)
#   sqlserverd peak RSS: 15.3 MB
# Since a round trip's transactions no longer lock and stat the session's temporary store, EXEC's
# variable arguments take no transaction and a request is read in one recv() (2026-12-18, the
# 2 cores shared with other builds, load 2.4 to 3.8, each run beside one of the server before):
#   sp_executesql round trips: 4853/s to 5723/s in six runs (the server before: 2463/s to 3462/s)
#     of which sqlserverd's CPU: 11765 to 16667 round trips per CPU second (before: 4717 to 6993)
# Three runs on the 2 cores otherwise idle, the round trips as single-row INSERTs (2026-12-18):
#   INSERT round trips in one transaction: 10650/s, 10670/s, 10771/s (target 5000/s: met)
#     of which sqlserverd's CPU: 21277 to 21739 round trips per CPU second
#   INSERT round trips each committed: 3393/s to 3632/s (each waits for its flush to disk; a
#     page's write and fsync takes 225 to 260 us on this machine)
#   SELECT round trips: 6529/s to 7042/s (13333 to 13699 per server CPU second)
#   SELECT of 100000 rows over TDS: 0.16 s; 8 clients of 2000 inserts: 16000 rows (none lost),
#     2056 to 2185 rows/s; sqlserverd peak RSS: 15.4 to 15.5 MB
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
build=$repo/build
rows=100000
trips=10000
writers=8
each=2000
rpc_target=5000

while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --rows) rows=$2; shift 2 ;;
    --round-trips) trips=$2; shift 2 ;;
    --writers) writers=$2; shift 2 ;;
    --each) each=$2; shift 2 ;;
    -h | --help) sed -n '2,33p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "tds_bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done

sqlshell=$build/bin/sqlshell
sqlserverd=$build/bin/sqlserverd
if [[ ! -x $sqlshell || ! -x $sqlserverd ]]; then
  [[ -f $build/CMakeCache.txt ]] ||
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  echo "tds_bench: building sqlshell and sqlserverd in $build/"
  cmake --build "$build" -j2 --target sqlshell sqlserverd >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tds_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Runs inside with_sqlserverd.sh: loads the table through the shell on the server's data root,
# times the in-process SELECT, then the client's measures and the server's peak memory.
cat >"$work/inside.sh" <<'EOF'
set -euo pipefail
sqlshell=$1 rows=$2 trips=$3 writers=$4 each=$5 client=$6
db=(--data-root "$TDS_DATA_ROOT" -d "$TDS_DATABASE")
"$sqlshell" "${db[@]}" -Q "
CREATE TABLE wide (id int PRIMARY KEY, name nvarchar(50), amount money, made datetime, ratio float)
CREATE TABLE feed (writer int, n int, note nvarchar(20))
CREATE TABLE trip (n int, note nvarchar(20))
SET NOCOUNT ON
BEGIN TRANSACTION
DECLARE @i int = 1
WHILE @i <= $rows
BEGIN
  INSERT INTO wide VALUES (@i, N'name ' + CAST(@i AS nvarchar(10)), @i * 1.25,
                           DATEADD(minute, @i, '20240101'), @i / 7.0)
  SET @i += 1
END
COMMIT" >/dev/null
start=$(date +%s.%N)
"$sqlshell" "${db[@]}" --tsv -Q "SELECT * FROM wide" >/dev/null
end=$(date +%s.%N)
python3 -c "import sys; s = float(sys.argv[2]) - float(sys.argv[1]); n = int(sys.argv[3])
print('shell\t%d\t%.3f\t%.0f' % (n, s, n / s))" "$start" "$end" "$rows"
/usr/bin/python3 "$client" "$rows" "$trips" "$writers" "$each"
echo "rss_kb	$(awk '/^VmHWM:/ { print $2 }' "/proc/$TDS_SERVER_PID/status")"
EOF

bash "$repo/engine/tds/tests/with_sqlserverd.sh" "$sqlshell" "$sqlserverd" \
  bash "$work/inside.sh" "$sqlshell" "$rows" "$trips" "$writers" "$each" \
  "$repo/bench/tds_bench.py" >"$work/results.tsv"

awk -F '\t' -v target="$rpc_target" '
  $1 == "shell"  { printf "SELECT of %d rows in-process (sqlshell): %.2f s, %d rows/s\n", $2, $3, $4 }
  $1 == "select" { printf "SELECT of %d rows over TDS (pyodbc):    %.2f s, %d rows/s\n", $2, $3, $4 }
  $1 == "rpc"    { printf "sp_executesql INSERT round trips in a transaction: %d in %.2f s, %d/s (target %d/s: %s)\n",
                          $2, $3, $4, target, $4 >= target ? "met" : "MISSED" }
  $1 == "rpc_autocommit" { printf "sp_executesql INSERT round trips, each committed: %d in %.2f s, %d/s\n", $2, $3, $4 }
  $1 == "rpc_select" { printf "sp_executesql SELECT round trips: %d in %.2f s, %d/s\n", $2, $3, $4 }
  $1 ~ /_server_cpu$/ { printf "  of which sqlserverd'"'"'s CPU: %.2f s, %d round trips per CPU second\n", $3, $4 }
  $1 ~ /^insert/ { printf "%s clients inserting: %d rows in %.2f s, %d rows/s\n",
                          substr($1, 7), $2, $3, $4 }
  $1 == "rss_kb" { printf "sqlserverd peak RSS: %.1f MB\n", $2 / 1024 }
' "$work/results.tsv"

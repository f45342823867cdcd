#!/usr/bin/env bash
# Crash test of the embedded engine: sqlshell is killed with SIGKILL in the middle of work, then the
# database is reopened and must be readable, with every statement either wholly applied or not at
# all, everything the shell reported as done still there, and nothing of an open transaction left.
#
#   crash_test.sh path/to/sqlshell
#
# Rounds, all in one database (earlier tables are checked again after every later crash):
#   - autocommit: a long script of single-row INSERTs with consecutive ids and, every 50 rows, an
#     UPDATE of that block of 50; killed after 1-2 seconds.
#   - explicit transaction: BEGIN TRAN, changes to committed rows, inserts, then a long loop; killed
#     before COMMIT.
#   - whole-table UPDATEs in autocommit, each long enough that the kill lands inside one.
#   - concurrent writers: four shells inserting single rows into one table in autocommit beside a
#     fifth running transactions on it, all killed at once at a random moment; every row a shell
#     reported done is there, and each transaction is whole or absent.
set -euo pipefail
shopt -s inherit_errexit

sqlshell=${1:?usage: crash_test.sh path/to/sqlshell}
[[ -x $sqlshell ]] || { echo "crash_test: '$sqlshell' is not executable" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/crash_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/data
db=Crash
tables=()        # autocommit tables created so far
tran_tables=()   # tables of the explicit-transaction rounds

fail() {
  echo "crash_test: FAIL: $*" >&2
  exit 1
}

# Runs one batch against the test database with tab-separated output; fails the test on any error.
sql() {
  local out
  if ! out=$(timeout 120 "$sqlshell" --data-root "$root" -d "$db" --tsv -Q "$1" 2>&1); then
    printf '%s\n' "$out" >&2
    fail "batch failed: $1"
  fi
  printf '%s\n' "$out"
}

# The single row of a one-row SELECT (second line of the tab-separated output); each of its
# fields must be an integer.
row_of() {
  local out line
  out=$(sql "$1")
  line=$(sed -n 2p <<<"$out")
  [[ $line =~ ^-?[0-9]+($'\t'-?[0-9]+)*$ ]] || fail "expected a row of integers from: $1
got: $out"
  printf '%s\n' "$line"
}

# Starts sqlshell on a script in the background, its output to $2; appends its pid to `shells`.
shells=()
start_shell() {
  "$sqlshell" --data-root "$root" -d "$db" -i "$1" >"$2" 2>&1 &
  shells+=($!)
}

# Kills every shell of `shells` with SIGKILL at once; each must still have been running.
kill_shells() {
  local pid status ended=()
  for pid in "${shells[@]}"; do kill -0 "$pid" 2>/dev/null || ended+=("$pid"); done
  kill -9 "${shells[@]}" 2>/dev/null || true
  for pid in "${shells[@]}"; do
    status=0
    wait "$pid" 2>/dev/null || status=$?
    [[ $status -eq 137 || ${#ended[@]} -gt 0 ]] || fail "sqlshell exited with status $status, not by the kill"
  done
  shells=()
  [[ ${#ended[@]} -eq 0 ]] ||
    fail "${#ended[@]} sqlshell run(s) ended by themselves before the kill; the scripts are too short"
}

# Starts sqlshell on a script, kills it with SIGKILL after the delay; its output goes to $3.
run_and_kill() {
  start_shell "$1" "$3"
  sleep "$2"
  kill_shells
}

# Each *.sqlite file of the instance passes SQLite's own integrity check (when the sqlite3 tool is
# installed). Run only after the engine itself has reopened the files.
check_files() {
  command -v sqlite3 >/dev/null || return 0
  local f result
  while IFS= read -r -d '' f; do
    result=$(sqlite3 "$f" 'PRAGMA integrity_check' 2>&1) || true
    if [[ $result == *"no such collation sequence"* ]]; then
      echo "crash_test: note: $f has indexes under the engine's collation; sqlite3 cannot check it"
    elif [[ $result != ok ]]; then
      fail "integrity_check of $f: $result"
    fi
  done < <(find "$root" -name '*.sqlite' -print0)
}

create_table() {
  sql "CREATE TABLE $1 (id int NOT NULL PRIMARY KEY, v nvarchar(50) NOT NULL, chk int NOT NULL,
         tag int NOT NULL, note nvarchar(100) NULL);
       CREATE INDEX ix_$1_tag ON $1 (tag);" >/dev/null
}

# 200000 single-row INSERTs (ids 1, 2, 3, ...), after every 50th an UPDATE of the last 50 rows;
# GO after each UPDATE.
write_autocommit_script() {
  awk -v t="$1" -v q="'" 'BEGIN {
    for (i = 1; i <= 200000; i++) {
      printf "INSERT INTO %s (id, v, chk, tag) VALUES (%d, N%srow %d%s, %d, 0);\n", t, i, q, i, q, (i * 7919) % 10007
      if (i % 50 == 0) printf "UPDATE %s SET tag = %d, note = N%sblock done%s WHERE id > %d AND id <= %d;\n", t, i, q, q, i - 50, i
      if (i % 50 == 0) print "GO"
    }
  }' >"$2"
}

# Checks one autocommit table (one sqlshell run); with a reported count (INSERTs the killed shell
# said were done), also checks that they are all there. Prints the row count.
check_autocommit_table() {
  local t=$1 reported=${2:-} line n mx mn distinct garbled badtag missed torn unseekable index_off
  line=$(row_of "
    SELECT (SELECT COUNT(*) FROM $t) AS n,
           (SELECT ISNULL(MAX(id), 0) FROM $t) AS mx,
           (SELECT ISNULL(MIN(id), 0) FROM $t) AS mn,
           (SELECT COUNT(DISTINCT id) FROM $t) AS d,
           -- rows whose values are not those inserted
           (SELECT COUNT(*) FROM $t WHERE v <> N'row ' + CAST(id AS nvarchar(10))
                                       OR chk <> (id * 7919) % 10007) AS garbled,
           -- rows carrying the tag of another block
           (SELECT COUNT(*) FROM $t WHERE tag NOT IN (0, ((id + 49) / 50) * 50)) AS badtag,
           -- rows of blocks followed by a later INSERT whose block UPDATE is missing
           (SELECT COUNT(*) FROM $t
             WHERE tag = 0 AND id <= ((SELECT MAX(id) FROM $t) - 1) / 50 * 50) AS missed,
           -- blocks of 50 half updated
           (SELECT COUNT(*) FROM (SELECT (id - 1) / 50 AS b FROM $t GROUP BY (id - 1) / 50
                                  HAVING MIN(tag) <> MAX(tag)) AS x) AS torn,
           -- rows the primary key does not find
           (SELECT COUNT(*) FROM $t AS a
             WHERE NOT EXISTS (SELECT 1 FROM $t AS b WHERE b.id = a.id)) AS unseekable,
           -- tag values whose count through the index differs from the count by scanning
           (SELECT COUNT(*) FROM (SELECT tag, COUNT(*) AS c FROM $t GROUP BY tag) AS g
             WHERE g.c <> (SELECT COUNT(*) FROM $t AS b WHERE b.tag = g.tag)) AS mismatched")
  IFS=$'\t' read -r n mx mn distinct garbled badtag missed torn unseekable index_off <<<"$line"
  [[ -n $index_off ]] || fail "$t: the check returned too few columns: $line"
  [[ $n -eq $mx && $n -eq $distinct ]] ||
    fail "$t: COUNT(*) = $n, MAX(id) = $mx, COUNT(DISTINCT id) = $distinct: a statement was torn or lost"
  [[ $n -eq 0 || $mn -eq 1 ]] || fail "$t: MIN(id) = $mn"
  [[ $garbled -eq 0 ]] || fail "$t: $garbled rows hold values other than those inserted"
  [[ $badtag -eq 0 ]] || fail "$t: $badtag rows carry a tag of another block"
  [[ $missed -eq 0 ]] || fail "$t: $missed rows of finished blocks missed their UPDATE"
  [[ $torn -eq 0 ]] || fail "$t: $torn blocks were half updated"
  [[ $unseekable -eq 0 ]] || fail "$t: $unseekable rows not found through the primary key"
  [[ $index_off -eq 0 ]] || fail "$t: the index on tag disagrees with the table for $index_off values"
  if [[ -n $reported ]]; then
    # The shell prints a statement's count just before its commit, so the last one may be lost.
    [[ $n -ge $((reported - 1)) ]] ||
      fail "$t: the shell reported $reported INSERTs done, only $n rows are there"
  fi
  echo "$n"
}

# The database still takes writes to the table after the crash: inserts a row (the column list
# and VALUES of $2, whose id is $3), then deletes it, and checks the counts.
check_writable() {
  local t=$1 row=$2 id=$3 n after
  n=$(row_of "SELECT COUNT(*) AS n FROM $t")
  after=$(sql "INSERT INTO $t $row;
               SELECT COUNT(*) AS n FROM $t;
               DELETE FROM $t WHERE id = $id;
               SELECT COUNT(*) AS n FROM $t;" | grep -E '^[0-9]+$' | paste -sd' ')
  [[ $after == "$((n + 1)) $n" ]] || fail "$t: insert and delete after the crash gave counts '$after'"
}

# Earlier rounds' tables must come through every later crash unchanged in their invariants.
check_all_tables() {
  local t
  for t in "${tables[@]}"; do check_autocommit_table "$t" >/dev/null; done
  for t in "${tran_tables[@]}"; do check_tran_table "$t"; done
  for t in "${conc_tables[@]}"; do check_conc_table "$t" >/dev/null; done
}

autocommit_round() {
  local t=$1 delay=$2 script=$work/$1.sql out=$work/$1.out n reported
  for _ in 1 2 3; do
    create_table "$t"
    write_autocommit_script "$t" "$script"
    run_and_kill "$script" "$delay" "$out"
    reported=$(grep -c '^(1 row affected)$' "$out" || true)
    n=$(check_autocommit_table "$t" "$reported")
    if [[ $n -gt 0 ]]; then
      check_writable "$t" "(id, v, chk, tag) VALUES ($((n + 1)), N'row $((n + 1))', 0, 0)" $((n + 1))
      tables+=("$t")
      echo "crash_test: autocommit, killed after ${delay}s: $n rows kept, $reported reported done"
      return 0
    fi
    # Killed before the first INSERT ran (a slow machine): nothing was tested; wait longer.
    sql "DROP TABLE $t" >/dev/null
    delay=$(awk -v d="$delay" 'BEGIN { print d * 2 }')
  done
  fail "$t: no INSERT ran before the kill even after ${delay}s"
}

# Checks that a table filled by tran_table_setup holds exactly its committed rows.
check_tran_table() {
  local t=$1 line n mx bad
  line=$(row_of "
    SELECT COUNT(*) AS n, ISNULL(MAX(id), 0) AS mx,
           ISNULL(SUM(CASE WHEN tag <> 0 THEN 1 ELSE 0 END), 0) AS bad FROM $t")
  IFS=$'\t' read -r n mx bad <<<"$line"
  [[ $n -eq 100 && $mx -eq 100 && $bad -eq 0 ]] ||
    fail "$t: after a kill before COMMIT: $n rows, MAX(id) $mx, $bad changed rows (want 100, 100, 0)"
}

transaction_round() {
  local t script=$work/tran.sql out=$work/tran.out reported delay=1.5 attempt
  for attempt in 1 2 3; do
    t=Tran$attempt
    sql "CREATE TABLE $t (id int NOT NULL PRIMARY KEY, tag int NOT NULL, pad nvarchar(1000) NULL);
         DECLARE @i int = 1;
         WHILE @i <= 100 BEGIN INSERT INTO $t (id, tag) VALUES (@i, 0); SET @i = @i + 1; END" >/dev/null
    {
      echo "BEGIN TRAN;"
      echo "UPDATE $t SET tag = -1;"
      echo "DELETE FROM $t WHERE id <= 10;"
      echo "GO"
      # About 3 MB of new rows: more than SQLite's page cache, so pages of the open transaction
      # reach the files before the kill.
      awk -v t="$t" -v q="'" 'BEGIN {
        for (i = 101; i <= 3100; i++) {
          printf "INSERT INTO %s (id, tag, pad) VALUES (%d, -1, REPLICATE(N%sx%s, 1000));\n", t, i, q, q
          if (i % 500 == 0) print "GO"
        }
      }'
      echo "GO"
      echo "DECLARE @i int = 0; WHILE @i < 100000000 SET @i = @i + 1;"
      echo "GO"
      echo "COMMIT;"
    } >"$script"
    run_and_kill "$script" "$delay" "$out"
    reported=$(grep -c '^(1 row affected)$' "$out" || true)
    check_tran_table "$t"
    tran_tables+=("$t")
    if [[ $reported -gt 0 ]]; then
      echo "crash_test: transaction killed before COMMIT ($reported inserts had run): nothing of it kept"
      return 0
    fi
    # Killed before the transaction's first INSERTs were done (a slow machine): wait longer.
    delay=$(awk -v d="$delay" 'BEGIN { print d * 2 }')
  done
  fail "no INSERT of the transaction had run before the kill even after ${delay}s"
}

whole_table_round() {
  local t=WholeTable script=$work/whole.sql out=$work/whole.out line reported n lo hi
  if [[ $(row_of "SELECT COUNT(*) AS n FROM sys.tables WHERE name = '$t'") -eq 0 ]]; then
    # About 10 MB of rows: more than SQLite's page cache, so an UPDATE's pages reach the files
    # before its commit.
    sql "CREATE TABLE $t (id int NOT NULL PRIMARY KEY, gen int NOT NULL, pad nvarchar(400) NOT NULL);
         INSERT INTO $t (id, gen, pad) VALUES (1, 0, REPLICATE(N'w', 300));
         DECLARE @n int = 1;
         WHILE @n < 32768 BEGIN INSERT INTO $t (id, gen, pad) SELECT id + @n, 0, pad FROM $t; SET @n = @n * 2; END" \
      >/dev/null
  fi
  # Time one UPDATE (a whole run of the shell), then kill the run of many about 60% into one.
  local t0 t1 delay
  t0=$(date +%s.%N)
  sql "UPDATE $t SET gen = gen + 1" >/dev/null
  t1=$(date +%s.%N)
  delay=$(awk -v a="$t0" -v b="$t1" -v k="$1" 'BEGIN { printf "%.2f", (b - a) * (k + 0.6) }')
  line=$(row_of "SELECT COUNT(*) AS n, MIN(gen) AS lo FROM $t")
  IFS=$'\t' read -r n lo <<<"$line"
  [[ $n -eq 32768 ]] || fail "$t: $n rows before the round, want 32768"
  for _ in $(seq 1 1000); do printf 'UPDATE %s SET gen = gen + 1;\nGO\n' "$t"; done >"$script"
  run_and_kill "$script" "$delay" "$out"
  reported=$(grep -c '^(32768 rows affected)$' "$out" || true)
  local before=$lo
  line=$(row_of "SELECT COUNT(*) AS n, MIN(gen) AS lo, MAX(gen) AS hi FROM $t")
  IFS=$'\t' read -r n lo hi <<<"$line"
  [[ $n -eq 32768 ]] || fail "$t: $n rows after the crash, want 32768"
  [[ $lo -eq $hi ]] || fail "$t: an UPDATE was torn by the crash (gen from $lo to $hi)"
  # Each reported UPDATE committed; at most one more committed but not yet reported.
  [[ $((lo - before)) -ge $reported && $((lo - before)) -le $((reported + 1)) ]] ||
    fail "$t: $((lo - before)) UPDATEs applied, $reported reported done"
  echo "crash_test: whole-table UPDATEs, killed after ${delay}s: $((lo - before)) applied, none torn"
}

# ---- Concurrent writers ------------------------------------------------------------------------
# Four shells insert single rows in autocommit into one table, each printing "done C K" after its
# row K is in (the PRINT runs after the INSERT committed; the shell writes its output after each
# batch), while a fifth runs transactions of 20 rows and a counter UPDATE, printing "tran T" after
# each COMMIT. All five are killed at once at a random moment.
writers=4
tran_client=9
tran_rows=20
conc_tables=()

write_writer_script() {
  awk -v t="$1" -v c="$2" -v q="'" 'BEGIN {
    for (k = 1; k <= 50000; k++) {
      printf "INSERT INTO %s (id, client, k, v, chk) VALUES (%d, %d, %d, N%srow %d %d%s, %d);\n",
             t, c * 1000000 + k, c, k, q, c, k, q, (k * 7919) % 10007
      printf "PRINT %sdone %d %d%s;\nGO\n", q, c, k, q
    }
  }' >"$3"
}

write_tran_script() {
  awk -v t="$1" -v c="$tran_client" -v rows="$tran_rows" -v q="'" 'BEGIN {
    for (k = 1; k <= 5000; k++) {
      printf "BEGIN TRAN;\nUPDATE %sCount SET n = n + 1 WHERE client = %d;\nGO\n", t, c
      for (j = 1; j <= rows; j++) {
        printf "INSERT INTO %s (id, client, k, v, chk) VALUES (%d, %d, %d, N%stran %d%s, %d);\nGO\n",
               t, c * 1000000 + k * 100 + j, c, k, q, k, q, (k * 7919) % 10007
      }
      printf "COMMIT;\nPRINT %stran %d%s;\nGO\n", q, k, q
    }
  }' >"$2"
}

# Checks one table of a concurrent round: the table reads in full and through its indexes, every
# row holds what was inserted, each writer's rows are 1..n with no gap, and the transactions are
# whole (all their rows and their counter step, or none). With a directory of the shells' outputs,
# also checks that everything reported done is there and at most one statement (or transaction)
# more per shell. Prints the rows kept per client.
check_conc_table() {
  local t=$1 outs=${2:-} line client n mx d reported counter summary=""
  line=$(row_of "
    SELECT (SELECT COUNT(*) FROM $t) AS n,
           (SELECT COUNT(DISTINCT id) FROM $t) AS d,
           (SELECT COUNT(*) FROM $t
             WHERE chk <> (k * 7919) % 10007
                OR (client <> $tran_client AND (id <> client * 1000000 + k
                    OR v <> N'row ' + CAST(client AS nvarchar(10)) + N' ' + CAST(k AS nvarchar(10))))
                OR (client = $tran_client AND (id / 100 <> client * 10000 + k
                    OR v <> N'tran ' + CAST(k AS nvarchar(10))))) AS garbled,
           (SELECT COUNT(*) FROM $t AS a
             WHERE NOT EXISTS (SELECT 1 FROM $t AS b WHERE b.id = a.id)) AS unseekable,
           (SELECT COUNT(*) FROM (SELECT client, COUNT(*) AS c FROM $t GROUP BY client) AS g
             WHERE g.c <> (SELECT COUNT(*) FROM $t AS b WHERE b.client = g.client)) AS index_off,
           (SELECT ISNULL(SUM(n), -1) FROM ${t}Count WHERE client = $tran_client) AS counter")
  local total distinct garbled unseekable index_off
  IFS=$'\t' read -r total distinct garbled unseekable index_off counter <<<"$line"
  [[ -n $counter ]] || fail "$t: the check returned too few columns: $line"
  [[ $total -eq $distinct ]] || fail "$t: $total rows but $distinct distinct ids"
  [[ $garbled -eq 0 ]] || fail "$t: $garbled rows hold values other than those inserted"
  [[ $unseekable -eq 0 ]] || fail "$t: $unseekable rows not found through the primary key"
  [[ $index_off -eq 0 ]] || fail "$t: the index on client disagrees with the table for $index_off clients"
  while IFS=$'\t' read -r client n mx d; do
    [[ $client =~ ^[0-9]+$ ]] || continue
    if [[ $client -eq $tran_client ]]; then
      [[ $d -eq $mx && $n -eq $((mx * tran_rows)) ]] ||
        fail "$t: the transactions left $n rows over $d of transactions 1..$mx: one was torn"
      [[ $counter -eq $mx ]] ||
        fail "$t: the counter says $counter transactions, $mx transactions' rows are there"
      reported=$([[ -z $outs ]] || grep -c '^tran ' "$outs/$tran_client.out" || true)
    else
      [[ $n -eq $mx && $d -eq $mx ]] || fail "$t: writer $client left $n rows, up to k = $mx: a gap"
      reported=$([[ -z $outs ]] || grep -c "^done $client " "$outs/$client.out" || true)
    fi
    if [[ -n $outs ]]; then
      [[ $mx -ge $reported ]] || fail "$t: client $client reported $reported done, only $mx are there"
      [[ $mx -le $((reported + 1)) ]] ||
        fail "$t: client $client has $mx in the table, more than one beyond the $reported reported"
    fi
    summary+=" $client:$mx/${reported:-?}"
  done < <(sql "SELECT client, COUNT(*) AS n, MAX(k) AS mx, COUNT(DISTINCT k) AS d
                FROM $t GROUP BY client ORDER BY client" | tail -n +2)
  [[ $summary == *" $tran_client:"* || $counter -eq 0 ]] ||
    fail "$t: the counter says $counter transactions, none left rows"
  echo "${summary# }"
}

concurrent_round() {
  local t=Conc$1 dir=$work/conc$1 delay c kept attempt
  mkdir -p "$dir"
  # A random moment between 0.8 and 1.8 seconds after the start.
  delay=$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", 0.8 + r / 32768 }')
  for c in $(seq 1 "$writers"); do write_writer_script "$t" "$c" "$dir/$c.sql"; done
  write_tran_script "$t" "$dir/$tran_client.sql"
  for attempt in 1 2 3; do
    sql "CREATE TABLE $t (id int NOT NULL PRIMARY KEY, client int NOT NULL, k int NOT NULL,
                          v nvarchar(50) NOT NULL, chk int NOT NULL);
         CREATE INDEX ix_${t}_client ON $t (client);
         CREATE TABLE ${t}Count (client int NOT NULL PRIMARY KEY, n int NOT NULL);
         INSERT INTO ${t}Count (client, n) VALUES ($tran_client, 0);" >/dev/null
    for c in $(seq 1 "$writers") "$tran_client"; do start_shell "$dir/$c.sql" "$dir/$c.out"; done
    sleep "$delay"
    kill_shells
    kept=$(check_conc_table "$t" "$dir")
    # Every writer and the transactions must have got somewhere, or the round tested little.
    if [[ $(wc -w <<<"$kept") -eq $((writers + 1)) ]]; then
      check_writable "$t" "(id, client, k, v, chk) VALUES (0, 0, 0, N'x', 0)" 0
      conc_tables+=("$t")
      echo "crash_test: $writers writers and a transaction, killed after ${delay}s: kept/reported $kept"
      return 0
    fi
    sql "DROP TABLE $t; DROP TABLE ${t}Count" >/dev/null
    delay=$(awk -v d="$delay" 'BEGIN { print d * 2 }')
  done
  fail "$t: not every writer had a row in after ${delay}s (kept/reported $kept)"
}


start=$SECONDS
timeout 60 "$sqlshell" --data-root "$root" --create-instance -Q "CREATE DATABASE $db" >/dev/null ||
  fail "CREATE DATABASE failed"

round=0
for delay in 1.0 1.5 2.0; do
  round=$((round + 1))
  autocommit_round "Auto$round" "$delay"
  check_all_tables
  check_files
done
transaction_round
check_all_tables
for updates_before_kill in 1 2; do
  whole_table_round "$updates_before_kill"
  check_all_tables
done
for round in 1 2 3; do
  concurrent_round "$round"
  check_all_tables
done
check_files
echo "crash_test: PASS ($((SECONDS - start))s)"

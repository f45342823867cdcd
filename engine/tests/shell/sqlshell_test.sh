#!/usr/bin/env bash
# sqlshell's inputs and exit status: scripts from a file (GO batches), from a pipe and on standard
# input, an empty file, a missing file, a directory, a failing batch; the help; a login's password.
#
#   sqlshell_test.sh path/to/sqlshell
set -euo pipefail

sqlshell=${1:?usage: sqlshell_test.sh path/to/sqlshell}
work=$(mktemp -d "${TMPDIR:-/tmp}/sqlshell_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'sqlshell_test: FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

shell() { "$sqlshell" --data-root "$work/data" --tsv "$@"; }

shell --create-instance -Q "CREATE DATABASE T" >/dev/null
printf 'CREATE TABLE t (a int, b nvarchar(10))\nGO\nINSERT INTO t VALUES (1, NULL)\r\ngo\r\nSELECT a, b FROM t\n' \
  >"$work/script.sql"
check "a file of GO batches" $'a\tb\n1\tNULL' "$(shell -d T -i "$work/script.sql" | grep -v 'rows\? affected' | grep .)"

check "a script from a pipe" $'n\n1' \
  "$(shell -d T -i <(printf 'SELECT COUNT(*) AS n\nFROM t\n') | grep -v 'rows\? affected' | grep .)"

check "a script on standard input, piped" $'n\n1' \
  "$(printf 'SELECT COUNT(*) AS n FROM t\n' | shell -d T | grep -v 'rows\? affected' | grep .)"
printf 'SELECT b, a\nFROM t\n' >"$work/query.sql"
check "a script on standard input, from a file" $'b\ta\nNULL\t1' \
  "$(shell -d T <"$work/query.sql" | grep -v 'rows\? affected' | grep .)"

: >"$work/empty.sql"
status=0
out=$(shell -d T -i "$work/empty.sql") || status=$?
check "an empty file runs nothing" "0:" "$status:$out"

status=0
out=$(shell -d T -i "$work/missing.sql" 2>&1) || status=$?
check "a missing file" "2:sqlshell: cannot read '$work/missing.sql'" "$status:$out"

# The second batch fails on its third line; the first and third still run.
printf 'INSERT INTO t VALUES (2, N'"'"'x'"'"')\nGO\nSELECT 1\n\nSELECT * FROM nowhere\nGO\nINSERT INTO t VALUES (3, NULL)\n' \
  >"$work/fails.sql"
status=0
out=$(shell -d T -i "$work/fails.sql") || status=$?
check "a failing batch sets the exit status" "1" "$status"
check "the error names its line" $'Msg 208, Level 16, State 1, Line 3\nInvalid object name \'nowhere\'.' \
  "$(grep -A1 '^Msg' <<<"$out")"
check "batches around the failure run" $'n\n3' \
  "$(shell -d T -Q "SELECT COUNT(*) AS n FROM t" | grep -v 'rows\? affected' | grep .)"

# A directory or an unreadable input is refused with exit status 2, never an abort.
mkdir "$work/dir"
status=0
out=$(shell -d T -i "$work/dir" 2>&1) || status=$?
check "a directory given with -i" "2:sqlshell: cannot read '$work/dir'" "$status:$out"
status=0
out=$(shell -d T <"$work/dir" 2>&1) || status=$?
check "a directory on standard input" "2:sqlshell: cannot read the standard input" "$status:$out"

# The help goes to standard output with exit status 0 and names every option.
for ask in --help -?; do
  status=0
  out=$("$sqlshell" "$ask" 2>/dev/null) || status=$?
  check "$ask exits 0" "0" "$status"
  for option in -S -d -U -P -Q -i --data-root --create-instance --tsv --now --file --create \
    --access --password --set-password SQLCMDPASSWORD; do
    grep -q -- "^  $option\b\|$option " <<<"$out" || check "$ask names $option" "$option" ""
  done
done

# The login's password: -P, else $SQLCMDPASSWORD (never on the command line), never asked for when
# standard input is not a terminal.
shell -d T -Q "CREATE LOGIN clerk WITH PASSWORD = 'Hx7-secret'" >/dev/null
check "SQLCMDPASSWORD gives the password" $'n\n1' \
  "$(SQLCMDPASSWORD=Hx7-secret shell -U clerk -Q "SELECT 1 AS n" </dev/null | grep -v 'rows\? affected' | grep .)"
check "-P wins over SQLCMDPASSWORD" $'n\n1' \
  "$(SQLCMDPASSWORD=wrong shell -U clerk -P Hx7-secret -Q "SELECT 1 AS n" | grep -v 'rows\? affected' | grep .)"
status=0
out=$(SQLCMDPASSWORD=wrong shell -U clerk -Q "SELECT 1 AS n" </dev/null 2>&1) || status=$?
check "a wrong SQLCMDPASSWORD fails the login" "Login failed for user 'clerk'." "$(grep -o "Login failed for user 'clerk'." <<<"$out" | head -1)"
[[ $status -ne 0 ]] || check "a wrong SQLCMDPASSWORD sets a failing status" "non-zero" "$status"

# Hostile input: each statement ends cleanly with a result or an error, never the process.
# Flat runs of 20,000 terms work as on SQL Server; 20,000 nested parentheses are refused (191).
# The statements go through a file: a long one is larger than one command-line argument may be.
run_ok() {  # run_ok NAME EXPECTED SQL: exit status 0 and EXPECTED as the only row
  local status=0 out
  printf '%s\n' "$3" >"$work/hostile.sql"
  out=$(shell -d T -i "$work/hostile.sql" 2>&1) || status=$?
  check "$1" "0:$2" "$status:$(grep -v 'rows\? affected' <<<"$out" | grep . | tail -n +2)"
}
terms() {  # terms N TERM SEPARATOR: TERM repeated N times, separated
  local i out=$2
  for ((i = 1; i < $1; i++)); do out+="$3$2"; done
  printf '%s' "$out"
}
run_ok "20,000 additions" 20000 "SELECT $(terms 20000 1 +) AS n"
run_ok "a 20,000-part UNION ALL" 20000 \
  "SELECT COUNT(*) AS n FROM ($(terms 20000 'SELECT 1 AS a' ' UNION ALL ')) AS d"
run_ok "20,000 ANDs" yes "SELECT CASE WHEN $(terms 20000 '1 = 1' ' AND ') THEN 'yes' END AS n"
run_ok "20,000 ORs, the last one true" yes \
  "SELECT CASE WHEN $(terms 19999 '1 = 0' ' OR ') OR 2 = 2 THEN 'yes' END AS n"
run_ok "20,000 ORs in a WHERE clause" 1 \
  "SELECT COUNT(*) AS n FROM t WHERE $(terms 20000 'a = 0' ' OR ') OR a = 1"
run_ok "a concatenation of 20,000 strings" 8000 "SELECT LEN($(terms 20000 "'ab'" +)) AS n"
run_ok "STR with a negative length" NULL "SELECT STR(123.456, -1, 2) AS n"
run_ok "STR with the largest bigint length" NULL "SELECT STR(1.5, 9223372036854775807, 2) AS n"
run_ok "STR with the largest int length" NULL "SELECT STR(1.5, 2147483647, 2) AS n"
run_ok "ROUND at the most negative places" 0 "SELECT ROUND(4, -2147483647) AS n"
status=0
printf 'SELECT %s1%s AS n\n' "$(terms 20000 '(' '')" "$(terms 20000 ')' '')" >"$work/hostile.sql"
out=$(shell -d T -i "$work/hostile.sql" 2>&1) || status=$?
check "20,000 nested parentheses" "1:Msg 191, Level 15" "$status:$(grep -o '^Msg 191, Level 15' <<<"$out")"

[[ $failures -eq 0 ]] || exit 1
echo "sqlshell_test: all passed"

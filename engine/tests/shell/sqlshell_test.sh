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

[[ $failures -eq 0 ]] || exit 1
echo "sqlshell_test: all passed"

#!/usr/bin/env bash
# sqlshell and server instances: a connection to a missing instance fails and creates nothing;
# --create-instance makes the instance named by -S (default or named), and again does no harm.
#
#   sqlshell_instance_test.sh path/to/sqlshell
set -euo pipefail

sqlshell=${1:?usage: sqlshell_instance_test.sh path/to/sqlshell}
work=$(mktemp -d "${TMPDIR:-/tmp}/sqlshell_instance_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'sqlshell_instance_test: FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

shell() { "$sqlshell" --data-root "$work/data" --tsv "$@"; }
listing() { (cd "$work" && find . | sort | tr '\n' ' '); }

# No instance yet: the default and a named one are missing servers, and nothing appears.
for server in "(local)" 'localhost\TYPO'; do
  status=0
  out=$(shell -S "$server" -Q "SELECT 1" 2>&1) || status=$?
  check "$server is missing: exit status" 2 "$status"
  [[ $out == "sqlshell: the server '$server' does not exist"* ]] ||
    check "$server is missing: message" "sqlshell: the server '$server' does not exist ..." "$out"
  check "$server is missing: nothing created" ". " "$(listing)"
done

# --create-instance alone creates the instance and reads no script.
status=0
shell -S 'localhost\NAMED' --create-instance </dev/null || status=$?
check "create a named instance" 0 "$status"
check "the named instance holds master" $'name\nmaster' \
  "$(shell -S '.\named' -Q "SELECT name FROM sys.databases" | grep .)"
status=0
shell -Q "SELECT 1" >/dev/null 2>&1 || status=$?
check "the default instance is still missing" 2 "$status"

# With a batch it creates the instance, then runs the batch; again it keeps what is there.
shell --create-instance -Q "CREATE DATABASE Kept" >/dev/null
shell --create-instance >/dev/null
check "creating again keeps the databases" $'name\nmaster\nKept' \
  "$(shell -Q "SELECT name FROM sys.databases ORDER BY database_id" | grep .)"

[[ $failures -eq 0 ]] || exit 1
echo "sqlshell_instance_test: all passed"

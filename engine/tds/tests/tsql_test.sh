#!/usr/bin/env bash
# FreeTDS's tsql against sqlserverd (run under with_sqlserverd.sh): a batch of several result sets
# with Persian nvarchar and NULLs, a failing statement's number, severity, state and line, and a
# wrong password refused with 18456.
set -euo pipefail

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'tsql_test: FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}

out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
run_tsql() {  # run_tsql PASSWORD < script; stdout to $out, stderr to $err
  timeout 60 tsql -H 127.0.0.1 -p "$TDS_PORT" -U "$TDS_USER" -P "$1" -D "$TDS_DATABASE" -o q \
    >"$out" 2>"$err" || true
}

run_tsql "$TDS_PASSWORD" <<'SQL'
CREATE TABLE #people (id int, name nvarchar(20), city varchar(10))
INSERT INTO #people VALUES (1, N'شرکت آرین', 'Tehran'), (2, NULL, NULL), (3, N'کیان', 'Shiraz')
SELECT id, name, city FROM #people ORDER BY id
SELECT COUNT(name) AS named, MIN(name) AS first_name FROM #people
go
PRINT 'before'
SELECT * FROM no_such_table
go
exit
SQL
check "two result sets, Persian text and NULLs" \
  "$(printf 'id\tname\tcity\n1\tشرکت آرین\tTehran\n2\tNULL\tNULL\n3\tکیان\tShiraz\nnamed\tfirst_name\n2\tشرکت آرین')" \
  "$(grep -v '^$' "$out" | head -n 6)"
check "PRINT reaches the client" "before" "$(cat "$out" "$err" | grep -x before)"
check "the error's number, severity, state and line" \
  "Msg 208 (severity 16, state 1) from SERVER Line 2:" \
  "$(grep '^Msg ' "$err" | sed 's/ from [^ ]* Line/ from SERVER Line/')"
check "the error's text" $'\t"Invalid object name \'no_such_table\'."' \
  "$(grep -A1 '^Msg 208' "$err" | tail -n 1)"

run_tsql "not-the-password" <<<'exit'
check "a wrong password: 18456" "Msg 18456 (severity 14, state 1) from SERVER" \
  "$(grep '^Msg 18456' "$err" | sed 's/ from \([^ ]*\).*/ from SERVER/')"
check "a wrong password: the server's text" $'\t"Login failed for user \'u\'."' \
  "$(grep -A1 '^Msg 18456' "$err" | tail -n 1)"

[[ $failures -eq 0 ]] || exit 1
echo "tsql_test: all passed"

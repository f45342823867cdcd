#!/usr/bin/env bash
# unixODBC's isql through tdsodbc against sqlserverd (run under with_sqlserverd.sh), connecting
# with a DRIVER= string, as an ODBC 3 application (-3), running its statements directly (-e):
# Persian text and NULLs come back, and an error shows its SQLSTATE and the server's text.
set -euo pipefail

failures=0
check() {  # check NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then
    printf 'isql_test: FAIL: %s\n--- expected\n%s\n--- actual\n%s\n' "$1" "$2" "$3" >&2
    failures=$((failures + 1))
  fi
}
connection="DRIVER=$TDS_DRIVER;SERVER=127.0.0.1;PORT=$TDS_PORT;UID=$TDS_USER;PWD=$TDS_PASSWORD"
connection+=";DATABASE=$TDS_DATABASE"
isql_run() { timeout 60 isql -k "$connection" -3 -b -e -v -d'|' -c 2>&1 || true; }

check "a row with Persian text and a NULL" $'id|name|note\n7|بازرگانی پارس|' \
  "$(isql_run <<<"SELECT 7 AS id, N'بازرگانی پارس' AS name, CAST(NULL AS varchar(5)) AS note")"
check "an error's SQLSTATE and text" \
  "[42S02][FreeTDS][SQL Server]Invalid object name 'missing_table'." \
  "$(isql_run <<<"SELECT * FROM missing_table" | grep -F '[SQL Server]')"

[[ $failures -eq 0 ]] || exit 1
echo "isql_test: all passed"

#!/usr/bin/env bash
# The customer's path end to end: each product's empty, then older database upgraded by
# schemaup through unixODBC and FreeTDS to sqlserverd, against the same upgrade on the embedded
# engine. The two runs must report the same in --check and --dry-run, send the same statements
# with the same outcomes (the statement logs, times and backup file names aside) and leave the
# same catalogue and rows. Then restorer puts a backup taken by the upgrade back over ODBC, and a
# wrong password and a server that is down are reported as the programs report them.
#
# Run by with_sqlserverd.sh (TDS_PORT, TDS_USER, TDS_PASSWORD, TDS_DRIVER, TDS_DATA_ROOT):
#   odbc_e2e_test.sh SQLSHELL SCHEMAUP RESTORER FIXTURES_DIR
#
# The products' strings ask for integrated security and name no server ("SQL 2000": this
# computer's default instance, "localhost" for ODBC): the settings name the SQL login
# (sqlserver.odbc_user, its password in SQLCMDPASSWORD) and FreeTDS's TDSPORT gives the port.
set -euo pipefail

sqlshell=${1:?usage: odbc_e2e_test.sh SQLSHELL SCHEMAUP RESTORER FIXTURES_DIR}
schemaup=${2:?}
restorer=${3:?}
fixtures=${4:?}
: "${TDS_PORT:?run me through with_sqlserverd.sh}" "${TDS_DATA_ROOT:?}" "${TDS_DRIVER:?}"

work=$(mktemp -d "${TMPDIR:-/tmp}/odbc_e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# No machine-wide ODBC or FreeTDS configuration plays a part: the driver is named by its file.
export ODBCSYSINI=$work ODBCINI=$work/odbc.ini FREETDSCONF=$work/freetds.conf
: >"$work/odbcinst.ini"
: >"$work/odbc.ini"
: >"$work/freetds.conf"

cat >"$work/odbc.conf" <<EOF
sqlserver.backend = odbc
sqlserver.odbc_driver = $TDS_DRIVER
sqlserver.odbc_user = $TDS_USER
odbc.login_timeout = 20
EOF
: >"$work/engine.conf"

embedded=$work/embedded
"$sqlshell" --data-root "$embedded" --create-instance >/dev/null

# The statement log without what differs by nature between two runs: the times, and the backup
# file's folder and time stamp.
normalize_log() {
  python3 - "$1" "$2" <<'PY'
import json, re, sys
path, backups = sys.argv[1], sys.argv[2]
for line in open(path, encoding="utf-8"):
    entry = json.loads(line)
    entry.pop("time", None)
    if "sql" in entry:
        sql = entry["sql"].replace(backups, "<backups>")
        entry["sql"] = re.sub(r"_\d{8}_\d{6}\.bak", "_<time>.bak", sql)
    print(json.dumps(entry, ensure_ascii=False, sort_keys=True))
PY
}

# The catalogue and the rows of database $2 in data root $1, as text.
dump_database() {
  local root=$1 db=$2
  "$sqlshell" --data-root "$root" -d "$db" --tsv -Q "
SELECT name, type FROM sys.objects WHERE is_ms_shipped = 0 ORDER BY name;
SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH,
       NUMERIC_PRECISION, NUMERIC_SCALE, IS_NULLABLE, COLUMN_DEFAULT
FROM INFORMATION_SCHEMA.COLUMNS ORDER BY TABLE_NAME, ORDINAL_POSITION;
SELECT OBJECT_NAME(i.object_id), i.name, i.type, i.is_primary_key, i.is_unique, ic.key_ordinal,
       c.name
FROM sys.indexes i
JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id
JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id
ORDER BY 1, 2, 6;
SELECT OBJECT_NAME(object_id), definition FROM sys.sql_modules ORDER BY 1;"
  local table
  "$sqlshell" --data-root "$root" -d "$db" --tsv -Q "SET NOCOUNT ON
SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_TYPE = 'BASE TABLE'
ORDER BY TABLE_NAME" | tail -n +2 | while IFS= read -r table; do
    [[ -n $table ]] || continue
    echo "== $table"
    "$sqlshell" --data-root "$root" -d "$db" --tsv -Q "SELECT * FROM [$table]" | sort
  done
}

# Upgrades product $1 on both backends and compares, from an empty database ($2 = empty) or from
# the older one of the fixtures ($2 = older), which replaces the empty one's result.
upgrade_both() {
  local product=$1 from=$2 key=${1,,} extra=()
  [[ $product == Network2 ]] && extra=(--local)
  for root in "$embedded" "$TDS_DATA_ROOT"; do
    if [[ $from == older ]]; then
      "$sqlshell" --data-root "$root" -Q "DROP DATABASE $product" >/dev/null
    fi
    "$sqlshell" --data-root "$root" -Q "CREATE DATABASE $product" >/dev/null
    if [[ $from == older ]]; then
      "$sqlshell" --data-root "$root" -d "$product" -i "$fixtures/$key/older.sql" >/dev/null
    fi
  done
  local out=$work/$product/$from
  mkdir -p "$out"
  # Before the upgrade, the check and the dry run read the catalogue alike on both backends.
  local mode
  for mode in --check --dry-run; do
    "$schemaup" --product "$product" --sql-version 2000 "${extra[@]}" $mode \
      --config "$work/engine.conf" --data-root "$embedded" >"$out/engine$mode.out" 2>&1 || true
    SQLCMDPASSWORD=$TDS_PASSWORD TDSPORT=$TDS_PORT "$schemaup" --product "$product" \
      --sql-version 2000 "${extra[@]}" $mode --config "$work/odbc.conf" >"$out/odbc$mode.out" \
      2>&1 || true
    if ! diff -u "$out/engine$mode.out" "$out/odbc$mode.out" >&2; then
      fail "$product from $from: $mode reports differ"
    fi
  done
  # The agency's steps start from its older database: from an empty one a step fails, and it
  # must fail alike, with the same text, on both backends.
  local expected=0 engine_status=0 odbc_status=0
  [[ $product/$from == Agency/empty ]] && expected=1
  "$schemaup" --product "$product" --sql-version 2000 "${extra[@]}" --quiet \
    --config "$work/engine.conf" --data-root "$embedded" --backup-dir "$out/engine-backups" \
    --statement-log "$out/engine.jsonl" >"$out/engine.out" 2>&1 || engine_status=$?
  SQLCMDPASSWORD=$TDS_PASSWORD TDSPORT=$TDS_PORT "$schemaup" --product "$product" \
    --sql-version 2000 "${extra[@]}" --quiet --config "$work/odbc.conf" \
    --backup-dir "$out/odbc-backups" --statement-log "$out/odbc.jsonl" >"$out/odbc.out" 2>&1 ||
    odbc_status=$?
  if [[ $engine_status -ne $expected || $odbc_status -ne $expected ]]; then
    fail "$product from $from: exit status $engine_status embedded, $odbc_status over ODBC"
    cat "$out/engine.out" "$out/odbc.out" >&2
  fi
  normalize_log "$out/engine.jsonl" "$out/engine-backups" >"$out/engine.log"
  normalize_log "$out/odbc.jsonl" "$out/odbc-backups" >"$out/odbc.log"
  if ! diff -u "$out/engine.log" "$out/odbc.log" >"$out/log.diff"; then
    fail "$product from $from: the statement logs differ"
    head -n 60 "$out/log.diff" >&2
  fi
  dump_database "$embedded" "$product" >"$out/engine.dump"
  dump_database "$TDS_DATA_ROOT" "$product" >"$out/odbc.dump"
  if ! diff -u "$out/engine.dump" "$out/odbc.dump" >"$out/dump.diff"; then
    fail "$product from $from: the databases differ after the upgrade"
    head -n 60 "$out/dump.diff" >&2
  fi
  if [[ ! -s $out/engine.dump ]] || ! grep -q '"ok": true' "$out/odbc.log"; then
    fail "$product from $from: nothing to compare"
  fi
  echo "$product from $from: $(grep -c '"sql"' "$out/odbc.log") statements alike"
}

for from in empty older; do
  for product in Agency Touchpos Bistro Treasury Folio Network2; do
    upgrade_both "$product" "$from"
  done
done

# restorer over ODBC: the backup that the upgrade of Folio took first goes back over the upgraded
# database; the tables the upgrade made are gone again.
backup=$(find "$work/Folio/older/odbc-backups" -name 'Folio_Folio_*.bak' | head -n 1)
if [[ -z $backup ]]; then
  fail "restorer: the upgrade over ODBC left no backup"
else
  before=$("$sqlshell" --data-root "$TDS_DATA_ROOT" -d Folio --tsv -Q \
    "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'TModify'")
  if ! SQLCMDPASSWORD=$TDS_PASSWORD TDSPORT=$TDS_PORT "$restorer" --product Folio --kind sql2000 \
    --file "$backup" --replace --config "$work/odbc.conf" >"$work/restore.out" 2>&1; then
    fail "restorer: the restore over ODBC failed"
    cat "$work/restore.out" >&2
  fi
  after=$("$sqlshell" --data-root "$TDS_DATA_ROOT" -d Folio --tsv -Q \
    "SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME = 'TModify'")
  if [[ $before != *1* || $after != *0* ]]; then
    fail "restorer: TModify counted '$before' before the restore and '$after' after it"
  fi
  "$sqlshell" --data-root "$embedded" -Q "CREATE DATABASE FolioOlder" >/dev/null
  "$sqlshell" --data-root "$embedded" -d FolioOlder -i "$fixtures/folio/older.sql" >/dev/null
  if ! diff <(dump_database "$embedded" FolioOlder) <(dump_database "$TDS_DATA_ROOT" Folio) \
    >"$work/restore.diff"; then
    fail "restorer: the restored database is not the older one"
    head -n 40 "$work/restore.diff" >&2
  fi
fi

# A wrong password: the server's 18456 and its text, from both programs.
: >"$work/dummy.bak"
expect_error() {
  local what=$1 status=$2 expected=$3 file=$4
  if [[ $status -ne 1 ]]; then fail "$what: exit status $status, not 1"; fi
  if ! grep -qF -- "$expected" "$file"; then
    fail "$what: no \"$expected\" in:"
    cat "$file" >&2
  fi
  if grep -qF -- "$TDS_PASSWORD" "$file"; then fail "$what: the password was shown"; fi
}
status=0
SQLCMDPASSWORD=wrong-$TDS_PASSWORD TDSPORT=$TDS_PORT "$schemaup" --product Touchpos \
  --sql-version 2000 --quiet --no-backup --config "$work/odbc.conf" >"$work/wrong.out" 2>&1 ||
  status=$?
expect_error "schemaup, wrong password" "$status" "Login failed for user '$TDS_USER'." \
  "$work/wrong.out"
status=0
SQLCMDPASSWORD=wrong-$TDS_PASSWORD TDSPORT=$TDS_PORT "$restorer" --product Folio --kind sql2000 \
  --file "$work/dummy.bak" --config "$work/odbc.conf" >"$work/wrong-restore.out" 2>&1 || status=$?
expect_error "restorer, wrong password" "$status" "Login failed for user '$TDS_USER'." \
  "$work/wrong-restore.out"

# A server that is down: a port nothing listens on.
dead_port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])')
down="SQL Server does not exist or access denied."
status=0
SQLCMDPASSWORD=$TDS_PASSWORD TDSPORT=$dead_port "$schemaup" --product Touchpos --sql-version 2000 \
  --quiet --no-backup --config "$work/odbc.conf" >"$work/down.out" 2>&1 || status=$?
expect_error "schemaup, server down" "$status" "$down" "$work/down.out"
status=0
SQLCMDPASSWORD=$TDS_PASSWORD TDSPORT=$dead_port "$restorer" --product Folio --kind sql2000 \
  --file "$work/dummy.bak" --config "$work/odbc.conf" >"$work/down-restore.out" 2>&1 || status=$?
expect_error "restorer, server down" "$status" "$down" "$work/down-restore.out"

# The SQL login named without its password in the environment: said so, nothing sent.
status=0
env -u SQLCMDPASSWORD TDSPORT="$TDS_PORT" "$schemaup" --product Touchpos --sql-version 2000 --quiet \
  --no-backup --config "$work/odbc.conf" >"$work/nopassword.out" 2>&1 || status=$?
expect_error "schemaup, no password" "$status" "needs its password in the environment variable \
SQLCMDPASSWORD" "$work/nopassword.out"

if [[ $failures -ne 0 ]]; then
  echo "odbc_e2e_test: $failures failure(s)" >&2
  exit 1
fi
echo "odbc_e2e_test: passed"

#!/usr/bin/env bash
# The classic cursor loop: a default (dynamic, forward-only) cursor over a table with an int
# primary key, updating each row it fetches by its key, in one transaction. Prints the time of the
# loop for each row count given (default 20000 and 100000) and checks that every row was updated
# once; then the same loop over a sorted cursor (ORDER BY, a keyset one). Reports only; needs GNU
# time.
#
#   bash bench/cursor_loop_bench.sh [--sqlshell PATH] [ROWS...]
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
sqlshell=build/bin/sqlshell
if [[ ${1:-} == --sqlshell ]]; then
  sqlshell=$2
  shift 2
fi
[[ -x $sqlshell ]] || { echo "cursor_loop_bench: no sqlshell at '$sqlshell'" >&2; exit 1; }
counts=("$@")
[[ ${#counts[@]} -gt 0 ]] || counts=(20000 100000)

work=$(mktemp -d "${TMPDIR:-/tmp}/cursor_loop_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

ours() {
  local out
  out=$("$sqlshell" --data-root "$work/root" "$@" 2>&1) || { echo "$out" >&2; exit 1; }
  if grep -q '^Msg [0-9]' <<<"$out"; then echo "$out" >&2; exit 1; fi
  printf '%s' "$out"
}

ours --create-instance -Q "CREATE DATABASE bench" >/dev/null
cat >"$work/setup.tsql" <<'SQL'
CREATE TABLE t2 (id int NOT NULL PRIMARY KEY, v int NOT NULL)
GO
CREATE PROCEDURE fill @n int AS
BEGIN
  SET NOCOUNT ON
  DECLARE @i int = 0
  BEGIN TRAN
  WHILE @i < @n
  BEGIN
    INSERT INTO t2 (id, v) VALUES (@i, @i % 20)
    SET @i += 1
  END
  COMMIT
END
GO
SQL
# The loop, over the cursor as declared (bench_loop) and sorted (bench_loop_sorted).
for proc in "bench_loop:" "bench_loop_sorted: ORDER BY id DESC"; do
  cat >>"$work/setup.tsql" <<SQL
CREATE PROCEDURE ${proc%%:*} AS
BEGIN
  DECLARE @id int, @v int
  DECLARE c CURSOR FOR SELECT id, v FROM t2${proc#*:}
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
GO
SQL
done
ours -d bench -i "$work/setup.tsql" >/dev/null

for proc in bench_loop bench_loop_sorted; do
  for n in "${counts[@]}"; do
    ours -d bench -Q "TRUNCATE TABLE t2; EXEC fill $n" >/dev/null
    before=$(ours -d bench --tsv -Q "SELECT SUM(CAST(v AS bigint)) FROM t2" | grep -E '^[0-9]+$')
    /usr/bin/time -f '%e %U' -o "$work/time" "$sqlshell" --data-root "$work/root" -d bench \
      -Q "SET NOCOUNT ON; BEGIN TRAN; EXEC $proc; COMMIT" >"$work/out" 2>&1
    if grep -q '^Msg [0-9]' "$work/out"; then cat "$work/out" >&2; exit 1; fi
    after=$(ours -d bench --tsv -Q "SELECT SUM(CAST(v AS bigint)) FROM t2" | grep -E '^[0-9]+$')
    read -r wall user <"$work/time"
    check=ok
    [[ $((after - before)) == "$n" ]] || check="WRONG (sum grew by $((after - before)))"
    printf '%-17s %7d rows: %6.2f s wall, %6.2f s user, updates %s\n' "$proc" "$n" "$wall" \
      "$user" "$check"
  done
done

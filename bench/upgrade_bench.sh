#!/usr/bin/env bash
# Upgrade benchmark on the embedded engine, run on demand (it reports and does not gate).
#   (1) every product with a list: a full upgrade of an empty database, then a second run on the
#       now up-to-date database (the agency on its older fixture instead: its step 17 needs
#       columns of an older database and cannot run on an empty one);
#   (2) the agency baseline scaled to N policies (bench/gen_agency_bench.py, with proportionate
#       receipts, cheques, instalments and ledger lines): loading it (not part of the upgrade),
#       the full upgrade, a second run, and a SELECT COUNT(*) over each of the six views, at each
#       size given (default 10000 and 100000), so the growth from one size to the next shows;
#       the second run is timed with and without the backup taken before the first step, so the
#       backup's cost shows; each view is also read filtered to one policy and to one month
#       (V_Credit_Cash_sts, which has neither, to one credit line).
# Each timed step is one run of schemaup or sqlshell; GNU time gives wall time and peak memory.
#
#   bash bench/upgrade_bench.sh [--build DIR] [--sizes "10000 100000"] [--keep]
#
# Without --build it uses build/, building sqlshell and schemaup there when missing. Needs
# python3 and GNU time (Debian packages python3, time).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
build=$repo/build
sizes="10000 100000"
keep=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) sed -n '2,15p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) echo "upgrade_bench: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
for tool in python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "upgrade_bench: $tool is missing" >&2; exit 1; }
done
if [[ ! -x $build/bin/schemaup || ! -x $build/bin/sqlshell ]]; then
  echo "upgrade_bench: building sqlshell and schemaup in $build/"
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target sqlshell schemaup >/dev/null
fi
sqlshell=$build/bin/sqlshell
schemaup=$build/bin/schemaup
work=$(mktemp -d /tmp/upgrade-bench.XXXXXX)
[[ $keep == 1 ]] || trap 'rm -rf "$work"' EXIT

# Runs a command under GNU time; prints "<seconds> <peak MB>" and fails when the command does.
timed() {
  local out=$work/time.txt
  if ! /usr/bin/time -f '%e %M' -o "$out" "$@" >"$work/last.out" 2>&1; then
    echo "upgrade_bench: failed: $*" >&2
    tail -5 "$work/last.out" >&2
    return 1
  fi
  awk '{ printf "%.2f %d", $1, $2 / 1024 }' "$out"
}

upgrade() {  # data root, product, more options
  local root=$1 product=$2 extra=()
  shift 2
  [[ $product == Network2 ]] && extra=(--local)
  # The backups go to the bench's own folder, not beside the built schemaup.
  timed "$schemaup" --product "$product" --kind sqlserver --sql-version 2000 "${extra[@]}" \
    --data-root "$root" --backup-dir "$work/backups" --quiet "$@"
}

row() { printf '%-28s %10s %10s\n' "$@"; }

echo "== (1) each product: full upgrade, then a second run (seconds, peak MB)"
row "product" "full" "second"
for product in Touchpos Bistro Treasury Folio Network2 Agency; do
  root=$work/p-$product
  if [[ $product == Agency ]]; then
    SQLSHELL=$sqlshell bash fixtures/load_demo.sh "$root" >/dev/null
  else
    "$sqlshell" --data-root "$root" --create-instance -Q "CREATE DATABASE $product" >/dev/null
  fi
  read -r t1 m1 <<<"$(upgrade "$root" "$product")"
  read -r t2 m2 <<<"$(upgrade "$root" "$product")"
  row "$product$([[ $product == Agency ]] && echo ' (fixture)')" "$t1 s" "$t2 s"
  max_mb=$(( m1 > m2 ? m1 : m2 ))
  [[ $max_mb -gt ${peak:-0} ]] && peak=$max_mb
done
echo "peak memory of any run: ${peak} MB"

views="V_SUDUR_STS V_Commission_Dt V_Pursuant_Dt V_AQSAT_STS V_Credit_Cash_sts V_Settlement_Sts"
echo
echo "== (2) the agency baseline scaled (seconds; the view columns: SELECT COUNT(*) FROM view)"
for n in $sizes; do
  root=$work/agency-$n
  script=$work/agency-$n.sql
  python3 bench/gen_agency_bench.py --policies "$n" --out "$script"
  "$sqlshell" --data-root "$root" --create-instance -Q "CREATE DATABASE Agency" >/dev/null
  read -r tl _ <<<"$(timed "$sqlshell" --data-root "$root" -d Agency -i "$script")"
  read -r t1 m1 <<<"$(upgrade "$root" Agency)"
  read -r t2 m2 <<<"$(upgrade "$root" Agency)"
  read -r t3 _ <<<"$(upgrade "$root" Agency --no-backup)"
  size=$(du -m "$(ls -S "$root"/MSSQLSERVER/* | head -1)" | cut -f1)
  echo "policies $n: load $tl s, full upgrade $t1 s ($m1 MB), second run $t2 s ($m2 MB)"
  echo "    second run without the backup: $t3 s; the backup (BACKUP + RESTORE VERIFYONLY of" \
    "a ${size} MB database) adds $(awk -v a="$t2" -v b="$t3" 'BEGIN { printf "%.2f", a - b }') s"
  policy=$("$sqlshell" --data-root "$root" -d Agency -Q "SET NOCOUNT ON; SELECT MAX(SH_B) FROM sudur" |
    grep -m1 / | tr -d ' \r')
  for v in $views; do
    read -r tv mv <<<"$(timed "$sqlshell" --data-root "$root" -d Agency -Q "SELECT COUNT(*) FROM $v")"
    rows=$(tr -dc '0-9\n' <"$work/last.out" | grep -m1 . || true)
    case $v in
      V_SUDUR_STS) month=TA_SUDUR ;;
      V_AQSAT_STS) month=TA_QEST ;;
      V_Credit_Cash_sts) month= ;;
      *) month=TA ;;
    esac
    one="SH_B = N'$policy'"
    [[ -n $month ]] || one="Cash_CD = 1"
    read -r tp mp <<<"$(timed "$sqlshell" --data-root "$root" -d Agency -Q "SELECT * FROM $v WHERE $one")"
    tm=- mm=-
    if [[ -n $month ]]; then
      read -r tm mm <<<"$(timed "$sqlshell" --data-root "$root" -d Agency \
        -Q "SELECT * FROM $v WHERE $month LIKE N'1402/05/%'")"
    fi
    printf '    %-20s %8s s  %6s MB  %s rows; one policy %s s (%s MB), one month %s s (%s MB)\n' \
      "$v" "$tv" "$mv" "$rows" "$tp" "$mp" "$tm" "$mm"
  done
done

#!/usr/bin/env bash
# The main job: sets up a fresh Debian 12 machine (as root), builds sqlshell and schemaup into
# build/, loads the older-version databases of the products (fixtures/) into a fresh embedded
# instance under /tmp, and upgrades each of them with schemaup, printing the progress; then asks
# the upgraded Agency database a few questions through its views. Safe to run again (each run
# gets a new data root); runs from any directory.
#
#   bash tools/demo.sh
#
# Environment (optional): BUILD_DIR (build), SKIP_APT=1 to skip the package installation.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD_DIR:-build}
# shellcheck source=tools/packages.sh
source tools/packages.sh
packages=("${build_packages[@]}")

if [[ ${SKIP_APT:-} == 1 ]]; then
  echo "demo: SKIP_APT=1, not installing packages"
elif [[ $EUID -ne 0 ]]; then
  echo "demo: not root, not installing packages (${packages[*]})" >&2
else
  echo "demo: installing build packages"
  export DEBIAN_FRONTEND=noninteractive
  apt-get -qq update
  apt-get -qq install -y --no-install-recommends "${packages[@]}" >/dev/null
fi

echo "demo: building sqlshell and schemaup in $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHEMAUP_SANITIZE=OFF \
  -DSCHEMAUP_FUZZ=OFF >/dev/null
cmake --build "$build" -j2 --target sqlshell schemaup

sqlshell=$(cd "$build/bin" && pwd)/sqlshell
schemaup=$(cd "$build/bin" && pwd)/schemaup
data_root=$(mktemp -d /tmp/schemaup-demo.XXXXXX)
rmdir "$data_root"
echo "demo: data root $data_root"
echo "demo: loading the older-version product databases"
SQLSHELL=$sqlshell bash fixtures/load_demo.sh "$data_root" --bistro-without-users >/dev/null
for product in Agency Touchpos Bistro Treasury Folio Network2; do
  echo
  echo "demo: upgrading $product"
  extra=()
  [[ $product == Network2 ]] && extra=(--local)
  # The fixtures live in the default instance of this machine: "SQL 2000" names no instance.
  "$schemaup" --product "$product" --kind sqlserver --sql-version 2000 "${extra[@]}" \
    --data-root "$data_root" --statement-log "$data_root/$product.statements.jsonl"
done
echo
echo "demo: the upgraded Agency database"
"$sqlshell" --data-root "$data_root" -d Agency -Q "
SELECT SH_B, NB, NTH, TA_SUDUR, QURTULUSH, JMBIMEH FROM sudur ORDER BY SH_B;
IF OBJECT_ID('V_SUDUR_STS') IS NOT NULL
  SELECT SH_B, JMBIMEH, jpardakht_shode, num_aqsat, num_aqsat_tasviye_shode FROM V_SUDUR_STS
  ORDER BY SH_B;
IF OBJECT_ID('V_AQSAT_STS') IS NOT NULL
  SELECT NTH, MOB, SH_B, NOE_AQSAT, TA_QEST, VAZ FROM V_AQSAT_STS ORDER BY SH_B, TA_QEST;"
echo
echo "demo: done. Query it further with:"
echo "  $sqlshell --data-root $data_root -d Agency -Q \"SELECT * FROM sudur\""

#!/usr/bin/env bash
# The demo: sets up a fresh Debian 12 machine (as root), builds sqlshell into build/, creates the
# database Agency in a fresh data root under /tmp and runs fixtures/demo/agency_demo.sql in it,
# printing the results. Safe to run again (each run gets a new data root); runs from any directory.
#
#   bash tools/demo.sh
#
# Environment (optional): BUILD_DIR (build), SKIP_APT=1 to skip the package installation.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
build=${BUILD_DIR:-build}
packages=(build-essential cmake pkg-config libsqlite3-dev libssl-dev libgtest-dev googletest)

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

echo "demo: building sqlshell in $build/"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCHEMAUP_SANITIZE=OFF \
  -DSCHEMAUP_FUZZ=OFF >/dev/null
cmake --build "$build" -j2 --target sqlshell

sqlshell=$(cd "$build/bin" && pwd)/sqlshell
data_root=$(mktemp -d /tmp/agency-demo.XXXXXX)
echo "demo: data root $data_root"
echo
"$sqlshell" --data-root "$data_root" -Q "CREATE DATABASE Agency"
"$sqlshell" --data-root "$data_root" -d Agency -i fixtures/demo/agency_demo.sql
echo
echo "demo: done. Query it further with:"
echo "  $sqlshell --data-root $data_root -d Agency -Q \"SELECT * FROM sudur\""

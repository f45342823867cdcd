#!/usr/bin/env bash
# Runs tedious_test.js (under with_sqlserverd.sh) with the tedious package pinned in node/: its
# package.json and package-lock.json are copied to NODE_DIR and installed there with `npm ci`
# (from the npm registry, or npm's cache), unless NODE_DIR already holds that very lock file's
# packages. With --install-only it installs and stops (tools/test-all.sh installs ahead that way).
#
#   tedious_test.sh [--install-only] NODE_DIR
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
install_only=
if [[ ${1:-} == --install-only ]]; then
  install_only=1
  shift
fi
node_dir=${1:?usage: tedious_test.sh [--install-only] NODE_DIR}
mkdir -p "$node_dir"
if ! cmp -s "$here/node/package-lock.json" "$node_dir/installed-lock.json" ||
  [[ ! -d $node_dir/node_modules/tedious ]]; then
  cp "$here/node/package.json" "$here/node/package-lock.json" "$node_dir/"
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$here/node/package-lock.json" "$node_dir/installed-lock.json"
fi
[[ -z $install_only ]] || exit 0
NODE_PATH=$node_dir/node_modules exec node "$here/tedious_test.js"

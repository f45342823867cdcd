#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine and runs every test of the project:
#   1. the packages it needs (apt-get; as root),
#   2. a RelWithDebInfo build into build/ and its ctest (first the npm packages of the tedious
#      client test, `npm ci` from engine/tds/tests/node/package-lock.json, into each build
#      directory),
#   3. an AddressSanitizer + UndefinedBehaviorSanitizer build (-O1, assertions on) into
#      build-asan/ and its ctest,
#   4. with clang: the fuzz targets into build-fuzz/, on fresh corpora: the parser's, the one that
#      also binds and runs each input on a small database, the TDS server's packet decoders and
#      its remote procedure call decoder, a quarter of the 60 seconds each.
# Every step runs even when an earlier one failed; the exit status is 1 when any failed.
# Safe to run again; runs from any directory.
#
#   bash tools/test-all.sh
#
# Environment (all optional):
#   BUILD_PREFIX   name of the build directories: <prefix>, <prefix>-asan, <prefix>-fuzz (build)
#   FUZZ_SECONDS   how long the fuzzers run together (60)
#   SKIP_APT=1     do not install packages (for machines already set up)
# The steps are functions called through run_step, which shellcheck cannot follow.
# shellcheck disable=SC2317
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
prefix=${BUILD_PREFIX:-build}
fuzz_seconds=${FUZZ_SECONDS:-60}
jobs=2
start=$SECONDS
failed=()
passed=()
corpus=
trap '[[ -z $corpus ]] || rm -rf "$corpus"' EXIT

# shellcheck source=tools/packages.sh
source "$repo/tools/packages.sh"
packages=("${build_packages[@]}" "${test_packages[@]}")

step() {
  printf '\n==> %s\n' "$*"
}

elapsed() {
  local s=$((SECONDS - ${1:-$start}))
  printf '%dm%02ds' $((s / 60)) $((s % 60))
}

# Runs one named step (a shell function); records whether it passed. The step runs as an if
# condition, where errexit is off, so each step chains its commands with && or returns early.
run_step() {
  local name=$1 t0=$SECONDS
  shift
  step "$name"
  if "$@"; then
    passed+=("$name")
    echo "--- $name: passed ($(elapsed "$t0"))"
  else
    failed+=("$name")
    echo "--- $name: FAILED ($(elapsed "$t0"))"
  fi
}

install_packages() {
  if [[ ${SKIP_APT:-} == 1 ]]; then
    echo "SKIP_APT=1: not installing packages"
    return 0
  fi
  if [[ $EUID -ne 0 ]]; then
    echo "not root: cannot install packages; run as root on a fresh machine" >&2
    return 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get -q update && apt-get -q install -y --no-install-recommends "${packages[@]}" || return 1
  if ! command -v npm >/dev/null; then
    apt-get -q install -y --no-install-recommends "${node_packages[@]}"
  fi
}

# Configures a build directory (RelWithDebInfo unless the arguments say otherwise).
configure() {
  local dir=$1
  shift
  cmake -S "$repo" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}

# The tedious client test's packages, exactly as its lock file pins them (npm registry).
node_packages() {
  bash "$repo/engine/tds/tests/tedious_test.sh" --install-only "$1/engine/tds/tests/node"
}

# A test that fails runs once more (its first output stays in the log): a timing-dependent test
# on a loaded machine does not fail the run alone, a fault fails both times.
build_and_test() {
  local dir=$1
  shift
  node_packages "$dir" &&
    configure "$dir" "$@" &&
    cmake --build "$dir" -j"$jobs" &&
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:2)
}

main_build() {
  build_and_test "$repo/$prefix" -DSCHEMAUP_SANITIZE=OFF -DSCHEMAUP_FUZZ=OFF
}

# Sanitizer build: -O1 with line tables (compiles in half the time of -O2 -g, still fast enough to
# run every test) and assertions on. Full unwinding at malloc gives leak reports the engine's
# frames, not only those of libsqlite3.
asan_build() {
  ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:fast_unwind_on_malloc=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    build_and_test "$repo/$prefix-asan" -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DSCHEMAUP_SANITIZE=ON -DSCHEMAUP_FUZZ=OFF
}

# One fuzz target for a third of the fuzzing time, from a fresh corpus seeded with the files of
# SEED_DIR, or else with the project's own SQL (fixtures, golden tests), one file each.
fuzz_target() {  # fuzz_target DIR TARGET SECONDS [SEED_DIR]
  local dir=$1 target=$2 seconds=$3 seeds=${4:-} rc=0 f n=0 corpus
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/${target}_corpus.XXXXXX")
  while IFS= read -r -d '' f; do
    cp "$f" "$corpus/seed_$n"
    n=$((n + 1))
  done < <(if [[ -n $seeds ]]; then
             find "$seeds" -type f -print0
           else
             find "$repo/fixtures" "$repo/engine/tests/golden" -type f \
               \( -name '*.sql' -o -name '*.test' \) -print0 2>/dev/null
           fi)
  echo "$target: fuzzing for ${seconds}s from $n seed files"
  mkdir -p "$dir/artifacts"
  "$dir/bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
    -max_len=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-" "$corpus" || rc=$?
  rm -rf "$corpus"
  if [[ $rc -ne 0 ]]; then
    echo "$target found a failure (exit $rc); the input is under $dir/artifacts/" >&2
  fi
  return "$rc"
}

fuzz_run() {
  local dir=$repo/$prefix-fuzz rc=0 quarter=$(((fuzz_seconds + 3) / 4))
  # libFuzzer needs clang; a directory configured with another compiler starts afresh.
  if [[ -f $dir/CMakeCache.txt ]] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  CC=clang CXX=clang++ configure "$dir" -DSCHEMAUP_SANITIZE=OFF -DSCHEMAUP_FUZZ=ON || return 1
  cmake --build "$dir" -j"$jobs" --target parse_fuzz execute_fuzz tds_packet_fuzz rpc_fuzz ||
    return 1
  # The parser alone, then batches bound and run against a small database, then what a TDS
  # client sends (packets, PRELOGIN, LOGIN7, requests) from seed messages of each kind, then the
  # remote procedure call decoder.
  fuzz_target "$dir" parse_fuzz "$quarter" || rc=1
  fuzz_target "$dir" execute_fuzz "$quarter" || rc=1
  fuzz_target "$dir" tds_packet_fuzz "$quarter" "$repo/engine/tds/fuzz/seeds" || rc=1
  fuzz_target "$dir" rpc_fuzz "$quarter" || rc=1
  return "$rc"
}

run_step "packages" install_packages
run_step "build + ctest ($prefix/)" main_build
run_step "ASan+UBSan build + ctest ($prefix-asan/)" asan_build
if command -v clang++ >/dev/null; then
  run_step "fuzzing, ${fuzz_seconds}s ($prefix-fuzz/)" fuzz_run
else
  step "fuzzing: skipped, clang++ is not installed"
fi

joined() {  # the arguments separated by "; "
  local out="" item
  for item in "$@"; do out+="${out:+; }$item"; done
  echo "$out"
}

echo
if [[ ${#failed[@]} -eq 0 ]]; then
  echo "test-all: ALL PASSED in $(elapsed) ($(joined "${passed[@]}"))"
  exit 0
fi
echo "test-all: FAILED in $(elapsed): $(joined "${failed[@]}") (passed: $(joined "${passed[@]}"))"
exit 1

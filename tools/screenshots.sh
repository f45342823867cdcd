#!/usr/bin/env bash
# Starts each window of schemaup and restorer on a virtual X display (Xvfb) and saves what the
# display shows into docs/screenshots/: the updater's main window idle, in the middle of a run and
# with its completion message, the query console, and the restore tool. The pictures are for a
# person to look at (right-to-left layout, Persian text, nothing clipped).
#
#   bash tools/screenshots.sh
#
# Needs xvfb (xvfb-run), the Qt 6 development packages and a font with the Persian letters
# (fonts-dejavu-core; fonts-noto-core looks better). Builds snap_windows into BUILD_DIR
# (build-gui unless set).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
repo=$(pwd)
build=${BUILD_DIR:-$repo/build-gui}
out=$repo/docs/screenshots
work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots.XXXXXX")
trap 'rm -rf "$work"' EXIT

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target snap_windows sqlshell -j2
mkdir -p "$out" "$work/bin/data/AutoBackups"
# An older internet-service database, so that the run has work to do, and one without a list.
sqlshell=("$build/bin/sqlshell" --data-root "$work/data")
"${sqlshell[@]}" --create-instance -Q "CREATE DATABASE network2; CREATE DATABASE Gemma" >/dev/null
"${sqlshell[@]}" -d network2 -i fixtures/network2/older.sql >/dev/null
# The pictures show the windows as a user of this machine would see them, whatever the caller's
# session sets.
env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY LANG=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1024x768x24" "$build/bin/snap_windows" "$out" "$work/data" "$work/bin"
echo "screenshots in $out"

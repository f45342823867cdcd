# shellcheck shell=bash
# The Debian 12 packages of the project, in one place: sourced by tools/demo.sh (the build list)
# and tools/test-all.sh (both lists), so that the two cannot drift apart.
# shellcheck disable=SC2034  # the arrays are read by the scripts that source this file

# What configuring and building everything needs (the top CMakeLists.txt and client/ look for all
# of these, even for the sqlshell and schemaup targets alone).
build_packages=(
  build-essential cmake pkg-config
  libsqlite3-dev libssl-dev
  libgtest-dev googletest
  unixodbc-dev
  qt6-base-dev
)

# What the tests add: the sqlite3 tool and python3 (benchmarks, golden checks), clang (the parser
# fuzzing), the ODBC drivers the ODBC tests register, Xvfb and a font for the window tests, the
# openssl tool (the TLS tests' throwaway certificates).
test_packages=(
  sqlite3
  clang libclang-rt-14-dev
  python3 time gawk procps
  unixodbc tdsodbc freetds-bin libsqliteodbc
  python3-pyodbc python3-pymssql
  openssl
  xvfb xauth fonts-dejavu-core
)

# Node.js and npm for the tedious client test: Debian's, installed only when the machine has no
# npm yet (a machine may carry another Node.js build with its own npm, which Debian's npm package
# conflicts with).
node_packages=(nodejs npm)

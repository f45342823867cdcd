#!/usr/bin/env bash
# sqlserverd's certificate and key options: each unusable pair stops it at start with exit status
# 2 and a message naming the file, before it listens; nothing it prints holds key material.
#
#   tls_files_test.sh path/to/sqlserverd
set -euo pipefail

sqlserverd=${1:?usage: tls_files_test.sh sqlserverd}
work=$(mktemp -d "${TMPDIR:-/tmp}/tls_files_test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

make_pair() {  # make_pair NAME: NAME.cert and NAME.key, the key readable by its owner alone
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$1" \
    -keyout "$work/$1.key" -out "$work/$1.cert" 2>/dev/null
  chmod 600 "$work/$1.key"
}
make_pair a
make_pair b
cp "$work/a.key" "$work/open.key"
chmod 644 "$work/open.key"
printf 'not a certificate\n' >"$work/junk.cert"

check() {  # check NAME EXPECTED-TEXT ARGS...
  local name=$1 expected=$2 status=0
  shift 2
  timeout 20 "$sqlserverd" --data-root "$work/none" --port 0 "$@" >"$work/out" 2>"$work/err" ||
    status=$?
  if [[ $status -ne 2 ]]; then
    echo "tls_files_test: FAIL: $name: exit status $status, not 2" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$expected" "$work/err"; then
    echo "tls_files_test: FAIL: $name: no '$expected' in:" >&2
    cat "$work/err" >&2
    failures=$((failures + 1))
  fi
  if grep -q "listening" "$work/out"; then
    echo "tls_files_test: FAIL: $name: the server listened" >&2
    failures=$((failures + 1))
  fi
  # A line of the key's base64 body, or its PEM armour, must never be printed.
  if grep -qF -e "PRIVATE KEY" -e "$(sed -n 2p "$work/a.key")" "$work/err" "$work/out"; then
    echo "tls_files_test: FAIL: $name: key material printed" >&2
    failures=$((failures + 1))
  fi
}

check "a key that other users may read" "may be read by other users" \
  --tls-cert "$work/a.cert" --tls-key "$work/open.key"
check "a key that is not the certificate's" "is not the certificate's" \
  --tls-cert "$work/a.cert" --tls-key "$work/b.key"
check "a missing key file" "$work/missing.key" \
  --tls-cert "$work/a.cert" --tls-key "$work/missing.key"
check "a file that is no certificate" "$work/junk.cert" \
  --tls-cert "$work/junk.cert" --tls-key "$work/a.key"
check "a certificate without its key" "--tls-cert needs --tls-key" --tls-cert "$work/a.cert"
check "a key without its certificate" "--tls-key needs --tls-cert" --tls-key "$work/a.key"

[[ $failures -eq 0 ]] || exit 1
echo "tls_files_test: all passed"

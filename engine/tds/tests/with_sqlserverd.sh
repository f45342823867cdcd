#!/usr/bin/env bash
# Runs a client test against a sqlserverd of its own: makes a temporary data root whose instance
# holds the login u (password in $TDS_PASSWORD) and the database Shop (made by sqlshell), starts
# sqlserverd on a free loopback port, runs the command with TDS_PORT, TDS_USER, TDS_PASSWORD,
# TDS_DATABASE, TDS_DRIVER (tdsodbc's driver file), TDS_SERVER_LOG (the server's log file),
# TDS_SERVER_PID and TDS_DATA_ROOT (the server's data root, which sqlshell may open beside it) set,
# then stops the server with SIGTERM. Fails when the command fails, when the server does not stop
# cleanly (exit status 0) or when the password appears in the server's log.
#
# With TDS_TLS=1 in the environment the server gets a throwaway self-signed certificate (made
# with the openssl tool; its file is in TDS_TLS_CERT) and serves TLS.
#
#   with_sqlserverd.sh path/to/sqlshell path/to/sqlserverd command [args...]
set -euo pipefail

sqlshell=${1:?usage: with_sqlserverd.sh sqlshell sqlserverd command...}
sqlserverd=${2:?usage: with_sqlserverd.sh sqlshell sqlserverd command...}
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/with_sqlserverd.XXXXXX")
server_pid=
# shellcheck disable=SC2317  # called through the EXIT trap
cleanup() {
  if [[ -n $server_pid ]] && kill -0 "$server_pid" 2>/dev/null; then kill -KILL "$server_pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

export TDS_USER=u TDS_PASSWORD='Pa55-w0rd#x' TDS_DATABASE=Shop TDS_DATA_ROOT=$work/data
TDS_DRIVER=$(dpkg -L tdsodbc 2>/dev/null | grep '/libtdsodbc\.so$' | head -n 1 || true)
export TDS_DRIVER

"$sqlshell" --data-root "$work/data" --create-instance \
  -Q "CREATE LOGIN $TDS_USER WITH PASSWORD = '$TDS_PASSWORD'
      CREATE DATABASE $TDS_DATABASE" >/dev/null

tls=()
if [[ ${TDS_TLS:-} == 1 ]]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
  chmod 600 "$work/key.pem"
  export TDS_TLS_CERT=$work/cert.pem
  tls=(--tls-cert "$work/cert.pem" --tls-key "$work/key.pem")
fi
export TDS_SERVER_LOG=$work/log

mkfifo "$work/out"
"$sqlserverd" --data-root "$work/data" --port 0 --log-level debug "${tls[@]}" >"$work/out" \
  2>"$work/log" &
server_pid=$!
exec 3<"$work/out"
if ! IFS= read -r -t 20 line <&3 || [[ $line != "listening on 127.0.0.1:"* ]]; then
  echo "with_sqlserverd: sqlserverd did not start:" >&2
  cat "$work/log" >&2
  exit 1
fi
export TDS_PORT=${line##*:} TDS_SERVER_PID=$server_pid

status=0
"$@" || status=$?

kill -TERM "$server_pid"
server_status=0
wait "$server_pid" || server_status=$?
server_pid=
if [[ $server_status -ne 0 ]]; then
  echo "with_sqlserverd: sqlserverd exited with status $server_status after SIGTERM" >&2
  status=1
fi
if grep -qF "$TDS_PASSWORD" "$work/log"; then
  echo "with_sqlserverd: the password appears in the server's log" >&2
  status=1
fi
if [[ $status -ne 0 ]]; then
  echo "--- sqlserverd's log" >&2
  cat "$work/log" >&2
fi
exit "$status"

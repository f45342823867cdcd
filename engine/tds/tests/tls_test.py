"""Encryption between FreeTDS's clients and sqlserverd, run under with_sqlserverd.sh.

With a certificate (TDS_TLS=1): tsql and pyodbc requiring encryption log in and run queries in
every TDS version; a recording proxy between client and server shows that neither the password
(as UTF-16, or scrambled as LOGIN7 carries it) nor the query text crosses the wire in clear, that
a client which merely can encrypt has its login encrypted and the rest in clear, and that one
which cannot encrypt sends its login readable (so the capture does see what it looks for). A
query cancelled over TLS leaves its connection usable. A client whose TLS handshake is garbage
loses its connection alone, with a log line.

Without one (argument --no-certificate): a client that requires encryption is refused with a
clear message, and the server says why in its log."""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from contextlib import closing

import pyodbc

PORT = int(os.environ["TDS_PORT"])
USER = os.environ["TDS_USER"]
PASSWORD = os.environ["TDS_PASSWORD"]
DATABASE = os.environ["TDS_DATABASE"]
LOG = os.environ["TDS_SERVER_LOG"]

CLEAR_PASSWORD = PASSWORD.encode("utf-16-le")
# LOGIN7's password: each byte's halves swapped, then XOR 0xA5.
SCRAMBLED_PASSWORD = bytes((((b << 4) | (b >> 4)) & 0xFF) ^ 0xA5 for b in CLEAR_PASSWORD)
MARKER = "marker-\u0634\u0631\u06a9\u062a-7731"


def odbc(port, encryption, tds_version="7.4"):
    return pyodbc.connect(
        "DRIVER={%s};SERVER=127.0.0.1;PORT=%d;UID=%s;PWD=%s;DATABASE=%s;TDS_Version=%s;"
        "Encryption=%s" % (os.environ["TDS_DRIVER"], port, USER, PASSWORD, DATABASE,
                           tds_version, encryption),
        autocommit=True, timeout=20)


def server_log():
    with open(LOG, encoding="utf-8", errors="replace") as f:
        return f.read()


def wait_for_log(text, seconds=10):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if text in server_log():
            return True
        time.sleep(0.05)
    return False


class Recorder:
    """A TCP proxy in front of the server that keeps every byte each side sent."""

    def __init__(self):
        self.to_server = bytearray()
        self.to_client = bytearray()
        self.lock = threading.Lock()
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        self.threads = []
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", PORT))
            for src, dst, buf in ((client, server, self.to_server),
                                  (server, client, self.to_client)):
                t = threading.Thread(target=self.pump, args=(src, dst, buf), daemon=True)
                t.start()
                self.threads.append(t)

    def pump(self, src, dst, buf):
        try:
            while True:
                data = src.recv(65536)
                if not data:
                    break
                with self.lock:
                    buf.extend(data)
                dst.sendall(data)
        except OSError:
            pass
        for s in (dst, src):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()
        for t in self.threads:
            t.join(10)


def query_marker(conn):
    return conn.cursor().execute("SELECT N'%s' AS m, 6 * 7 AS answer" % MARKER).fetchone()


class WithCertificate(unittest.TestCase):
    def record(self, encryption):
        """Logs in through a recorder and runs the marker query; returns what each side sent."""
        recorder = Recorder()
        try:
            with closing(odbc(recorder.port, encryption)) as conn:
                row = query_marker(conn)
                self.assertEqual((row.m, row.answer), (MARKER, 42))
        finally:
            recorder.close()
        return bytes(recorder.to_server), bytes(recorder.to_client)

    def test_required_encryption_hides_password_and_queries(self):
        to_server, to_client = self.record("require")
        self.assertTrue(to_server, "the recorder saw nothing")
        for secret in (CLEAR_PASSWORD, SCRAMBLED_PASSWORD, MARKER.encode("utf-16-le")):
            self.assertNotIn(secret, to_server)
        self.assertNotIn(MARKER.encode("utf-16-le"), to_client)
        self.assertIn(b"for the whole connection", open(LOG, "rb").read())

    def test_a_client_that_can_encrypt_has_its_login_encrypted_alone(self):
        to_server, to_client = self.record("request")
        self.assertNotIn(CLEAR_PASSWORD, to_server)
        self.assertNotIn(SCRAMBLED_PASSWORD, to_server)
        # After the login the connection is in clear: the query and its result are readable.
        self.assertIn(MARKER.encode("utf-16-le"), to_server)
        self.assertIn(MARKER.encode("utf-16-le"), to_client)
        self.assertIn("for the login alone", server_log())

    def test_a_client_that_cannot_encrypt_sends_its_login_readable(self):
        # The capture's own check: without TLS the scrambled password is there to be found.
        to_server, _ = self.record("off")
        self.assertIn(SCRAMBLED_PASSWORD, to_server)

    def test_every_version_runs_encrypted(self):
        for version in ("7.1", "7.2", "7.3", "7.4"):
            with self.subTest(version=version), closing(odbc(PORT, "require", version)) as conn:
                cur = conn.cursor()
                self.assertEqual(query_marker(conn).m, MARKER)
                # A result of many packets, each its own TLS record.
                digits = "#d" + version.replace(".", "")
                cur.execute("CREATE TABLE %s (n int)" % digits)
                cur.execute("INSERT INTO %s VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)"
                            % digits)
                rows = cur.execute("SELECT a.n * 1000 + b.n * 100 + c.n * 10 + d.n AS v, "
                                   "REPLICATE(N'\u067e', 30) AS pad "
                                   "FROM {0} a, {0} b, {0} c, {0} d".format(digits)).fetchall()
                self.assertEqual(sorted(r.v for r in rows), list(range(10000)))
                with self.assertRaises(pyodbc.Error) as caught:
                    cur.execute("SELECT * FROM no_such_table")
                self.assertIn("Invalid object name 'no_such_table'", str(caught.exception))
                self.assertEqual(cur.execute("SELECT 1").fetchval(), 1)

    def test_a_cancelled_query_leaves_the_connection_usable(self):
        with closing(odbc(PORT, "require")) as conn:
            cur = conn.cursor()
            cur.execute("CREATE TABLE #c (n int)")
            cur.execute("INSERT INTO #c VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")
            cur.execute("SELECT a.n FROM #c a, #c b, #c c, #c d, #c e, #c f, #c g")
            self.assertEqual(len(cur.fetchmany(1000)), 1000)
            cur.cancel()
            self.assertEqual(conn.cursor().execute("SELECT 6 * 7").fetchval(), 42)

    def test_tsql_with_encryption_required(self):
        with tempfile.TemporaryDirectory() as d:
            conf = os.path.join(d, "freetds.conf")
            with open(conf, "w") as f:
                f.write("[global]\n\tencryption = require\n\ttds version = 7.4\n")
            env = dict(os.environ, FREETDSCONF=conf)
            out = subprocess.run(
                ["tsql", "-H", "127.0.0.1", "-p", str(PORT), "-U", USER, "-P", PASSWORD,
                 "-D", DATABASE, "-o", "q"],
                input="SELECT N'%s' AS m\ngo\nexit\n" % MARKER, env=env, capture_output=True,
                text=True, timeout=60)
        self.assertEqual(out.stdout.split(), ["m", MARKER], out.stderr)

    def test_a_failed_handshake_ends_its_connection_alone(self):
        with socket.create_connection(("127.0.0.1", PORT), timeout=20) as s:
            send_packet(s, 0x12, prelogin(encryption=1))
            answer = receive_message(s)
            self.assertEqual(prelogin_option(answer, 1), b"\x01")  # ENCRYPT_ON
            send_packet(s, 0x12, b"\x16\x03\x01\x00\x05" + b"not a client hello")
            self.assertTrue(closed(s))
        self.assertTrue(wait_for_log("TLS handshake failed"), server_log())
        with closing(odbc(PORT, "require")) as conn:
            self.assertEqual(query_marker(conn).answer, 42)


class WithoutCertificate(unittest.TestCase):
    def test_pyodbc_requiring_encryption_is_refused(self):
        with self.assertRaises(pyodbc.Error):
            odbc(PORT, "require")
        self.assertTrue(wait_for_log("the client requires encryption, and this server has no "
                                     "certificate"), server_log())
        # One that does not require it goes on in clear.
        with closing(odbc(PORT, "request")) as conn:
            self.assertEqual(query_marker(conn).answer, 42)

    def test_tsql_requiring_encryption_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            conf = os.path.join(d, "freetds.conf")
            with open(conf, "w") as f:
                f.write("[global]\n\tencryption = require\n")
            out = subprocess.run(
                ["tsql", "-H", "127.0.0.1", "-p", str(PORT), "-U", USER, "-P", PASSWORD],
                input="SELECT 1\ngo\nexit\n", env=dict(os.environ, FREETDSCONF=conf),
                capture_output=True, text=True, timeout=60)
        self.assertNotEqual(out.returncode, 0)
        self.assertIn("There was a problem connecting to the server", out.stderr)


# ---- A raw client for the malformed handshake ----------------------------------------------

def prelogin(encryption):
    options = [(0, b"\x0b\x00\x00\x00\x00\x00"), (1, bytes([encryption]))]
    head, data = b"", b""
    offset = len(options) * 5 + 1
    for token, value in options:
        head += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    return head + b"\xff" + data


def send_packet(s, kind, payload):
    s.sendall(struct.pack(">BBHHBB", kind, 1, len(payload) + 8, 0, 1, 0) + payload)


def receive_message(s):
    payload = b""
    while True:
        header = recv_exact(s, 8)
        length = struct.unpack(">H", header[2:4])[0]
        payload += recv_exact(s, length - 8)
        if header[1] & 1:
            return payload


def recv_exact(s, n):
    data = b""
    while len(data) < n:
        chunk = s.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return data


def prelogin_option(answer, token):
    i = 0
    while answer[i] != 0xFF:
        t, offset, length = struct.unpack(">BHH", answer[i:i + 5])
        if t == token:
            return answer[offset:offset + length]
        i += 5
    return None


def closed(s):
    """Whether the server closes the connection (what it sends first, an alert, is skipped)."""
    try:
        while s.recv(4096):
            pass
        return True
    except ConnectionResetError:
        return True
    except socket.timeout:
        return False


if __name__ == "__main__":
    cases = WithoutCertificate if "--no-certificate" in sys.argv else WithCertificate
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(cases)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)

"""Clients of sqlserverd at once, through pyodbc and tdsodbc, run under with_sqlserverd.sh: writers
in transactions lose and tear no write, a transaction's uncommitted change is seen by no other
client (a writer waits for it, or gets 1222 under SET LOCK_TIMEOUT), and a client that dies in
the middle of a transaction leaves nothing of it behind and holds no other client up."""
import os
import signal
import subprocess
import sys
import threading
import time
import unittest

import pyodbc

CONNECTION = (
    "DRIVER={driver};SERVER=127.0.0.1;PORT={port};UID={user};PWD={password};DATABASE={db}".format(
        driver=os.environ["TDS_DRIVER"], port=os.environ["TDS_PORT"],
        user=os.environ["TDS_USER"], password=os.environ["TDS_PASSWORD"],
        db=os.environ["TDS_DATABASE"]))

LOCK_TIMEOUT = "Lock request time out period exceeded. (1222)"
DEADLOCK_VICTIM = "(1205)"
# How long a client that should go on may take before the test calls it stuck.
PATIENCE = 60


def connect(autocommit=True):
    return pyodbc.connect(CONNECTION, autocommit=autocommit, timeout=20)


def run(sql):
    with connect() as conn:
        cur = conn.cursor()
        cur.execute(sql)
        return cur.fetchall() if cur.description else None


class Worker(threading.Thread):
    """Runs fn on a thread of its own; result() gives what fn returned, or raises what it raised."""

    def __init__(self, fn):
        super().__init__(daemon=True)
        self.fn = fn
        self.value = self.error = None

    def run(self):
        try:
            self.value = self.fn()
        except Exception as e:  # handed to the test's thread by result()
            self.error = e

    def result(self, test, timeout=PATIENCE):
        self.join(timeout)
        test.assertFalse(self.is_alive(), "a client is still waiting after %d s" % timeout)
        if self.error is not None:
            raise self.error
        return self.value


def transaction(conn, statements):
    """Runs statements as one transaction, again from the start when the server chose it as a
    deadlock victim (1205: its transaction was rolled back, and running it again is what SQL
    Server asks of the client). Returns how many times it ran."""
    cur = conn.cursor()
    for attempt in range(1, 51):
        try:
            for sql in statements:
                cur.execute(sql)
            conn.commit()
            return attempt
        except pyodbc.Error as e:
            if DEADLOCK_VICTIM not in str(e):
                raise
            conn.rollback()
    raise AssertionError("a transaction was chosen as the deadlock victim 50 times running")


class Writers(unittest.TestCase):
    CLIENTS, TRANSACTIONS = 8, 25

    def test_many_writers_lose_and_tear_nothing(self):
        run("IF OBJECT_ID('counter') IS NOT NULL DROP TABLE counter\n"
            "IF OBJECT_ID('ledger') IS NOT NULL DROP TABLE ledger\n"
            "CREATE TABLE counter (id int PRIMARY KEY, x int, a int, b int)\n"
            "CREATE TABLE ledger (client int, n int, PRIMARY KEY (client, n))\n"
            "INSERT INTO counter VALUES (1, 0, 0, 0), (2, 0, 0, 0)")
        done = threading.Event()

        def write(client):
            with connect(autocommit=False) as conn:
                for n in range(self.TRANSACTIONS):
                    # a and b move together: a + b = 0 in every committed state.
                    transaction(conn, [
                        "UPDATE counter SET x = x + 1 WHERE id = 1",
                        "INSERT INTO ledger VALUES (%d, %d)" % (client, n),
                        "UPDATE counter SET a = a + 1, b = b - 1 WHERE id = %d" % (1 + n % 2),
                        "UPDATE counter SET x = x + 1 WHERE id = 2"])

        def read():
            seen = []
            with connect() as conn:
                cur = conn.cursor()
                while not done.is_set():
                    seen.append([tuple(r) for r in cur.execute(
                        "SELECT id, x, a + b FROM counter ORDER BY id").fetchall()])
            return seen

        reader = Worker(read)
        reader.start()
        writers = [Worker(lambda c=c: write(c)) for c in range(self.CLIENTS)]
        for w in writers:
            w.start()
        try:
            for w in writers:
                w.result(self)
        finally:
            done.set()
        total = self.CLIENTS * self.TRANSACTIONS
        self.assertEqual([tuple(r) for r in run("SELECT id, x, a + b FROM counter ORDER BY id")],
                         [(1, total, 0), (2, total, 0)])
        self.assertEqual(run("SELECT SUM(a) FROM counter")[0][0], total)
        self.assertEqual([tuple(r) for r in run(
            "SELECT client, COUNT(*), MIN(n), MAX(n) FROM ledger GROUP BY client ORDER BY client")],
            [(c, self.TRANSACTIONS, 0, self.TRANSACTIONS - 1) for c in range(self.CLIENTS)])
        # A reader never sees a row half written (a + b is 0 in every committed row) nor a
        # counter going back (an uncommitted increment seen, then rolled back).
        seen = reader.result(self)
        self.assertTrue(seen)
        for rows in seen:
            self.assertEqual([(r[0], r[2]) for r in rows], [(1, 0), (2, 0)])
        for id_ in (0, 1):
            counts = [rows[id_][1] for rows in seen]
            self.assertEqual(counts, sorted(counts))


class UncommittedChanges(unittest.TestCase):
    def setUp(self):
        run("IF OBJECT_ID('acct') IS NOT NULL DROP TABLE acct\n"
            "CREATE TABLE acct (id int PRIMARY KEY, v int)\nINSERT INTO acct VALUES (1, 1)")

    def test_others_never_see_an_open_transactions_change(self):
        # The writer's uncommitted 2 is never committed: it commits 3.
        with connect(autocommit=False) as writer:
            writer.cursor().execute("UPDATE acct SET v = 2 WHERE id = 1")

            # A reader bounded by SET LOCK_TIMEOUT gets 1222 or the committed 1; never 2.
            with connect() as reader:
                cur = reader.cursor()
                cur.execute("SET LOCK_TIMEOUT 500")
                try:
                    seen = cur.execute("SELECT v FROM acct WHERE id = 1").fetchval()
                    self.assertEqual(seen, 1)
                except pyodbc.Error as e:
                    self.assertIn(LOCK_TIMEOUT, str(e))

            # A writer bounded by SET LOCK_TIMEOUT gets 1222 and changes nothing; its connection
            # goes on.
            with connect() as other:
                cur = other.cursor()
                cur.execute("SET LOCK_TIMEOUT 500")
                started = time.monotonic()
                with self.assertRaises(pyodbc.Error) as raised:
                    cur.execute("UPDATE acct SET v = 100 WHERE id = 1")
                self.assertIn(LOCK_TIMEOUT, str(raised.exception))
                self.assertGreaterEqual(time.monotonic() - started, 0.4)
                self.assertEqual(cur.execute("SELECT @@TRANCOUNT").fetchval(), 0)

            # Clients without a lock timeout: a reader sees a committed value (1; or 3, or 13
            # once the waiting writer has added to it, when the reader starts late); a writer
            # waits for the commit and then adds to the committed value.
            def read():
                with connect() as conn:
                    return conn.cursor().execute("SELECT v FROM acct WHERE id = 1").fetchval()

            def add():
                with connect() as conn:
                    cur = conn.cursor()
                    cur.execute("UPDATE acct SET v = v + 10 WHERE id = 1")
                    return cur.rowcount

            reader, adder = Worker(read), Worker(add)
            reader.start()
            adder.start()
            time.sleep(0.5)
            self.assertTrue(adder.is_alive(), "a writer did not wait for an open transaction")
            writer.cursor().execute("UPDATE acct SET v = 3 WHERE id = 1")
            writer.commit()
            self.assertIn(reader.result(self), (1, 3, 13))
            self.assertEqual(adder.result(self), 1)
        self.assertEqual(run("SELECT v FROM acct WHERE id = 1")[0][0], 13)

    def test_a_rolled_back_change_is_never_seen(self):
        with connect(autocommit=False) as writer:
            writer.cursor().execute("UPDATE acct SET v = 2 WHERE id = 1\n"
                                    "INSERT INTO acct VALUES (2, 2)")

            def add():
                with connect() as conn:
                    conn.cursor().execute("UPDATE acct SET v = v + 10")
                    return conn.cursor().execute(
                        "SELECT id, v FROM acct ORDER BY id").fetchall()

            adder = Worker(add)
            adder.start()
            time.sleep(0.5)
            writer.rollback()
            self.assertEqual([tuple(r) for r in adder.result(self)], [(1, 11)])


# A client that opens a transaction, writes, says "ready" and waits to be killed.
VICTIM = r"""
import sys, time, pyodbc
conn = pyodbc.connect(sys.argv[1], autocommit=False, timeout=20)
cur = conn.cursor()
cur.execute("INSERT INTO victim VALUES (99)")
cur.execute("UPDATE acct SET v = 666 WHERE id = 1")
print("ready", flush=True)
time.sleep(600)
"""


class DeadClients(unittest.TestCase):
    def test_a_killed_clients_transaction_is_rolled_back_and_its_locks_freed(self):
        run("IF OBJECT_ID('victim') IS NOT NULL DROP TABLE victim\n"
            "IF OBJECT_ID('acct') IS NOT NULL DROP TABLE acct\n"
            "CREATE TABLE victim (n int)\n"
            "CREATE TABLE acct (id int PRIMARY KEY, v int)\nINSERT INTO acct VALUES (1, 1)")
        victim = subprocess.Popen([sys.executable, "-c", VICTIM, CONNECTION],
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(victim.stdout.readline().strip(), "ready")

            def add(n):
                with connect() as conn:
                    conn.cursor().execute("UPDATE acct SET v = v + %d WHERE id = 1" % n)

            # Clients queued behind the victim's transaction.
            waiting = [Worker(lambda n=n: add(n)) for n in (10, 100)]
            for w in waiting:
                w.start()
            time.sleep(0.5)
            self.assertTrue(all(w.is_alive() for w in waiting))
            victim.send_signal(signal.SIGKILL)
            victim.wait()
            for w in waiting:
                w.result(self)
        finally:
            if victim.poll() is None:
                victim.kill()
                victim.wait()
            victim.stdout.close()
        self.assertEqual(run("SELECT v FROM acct WHERE id = 1")[0][0], 111)
        self.assertEqual(run("SELECT COUNT(*) FROM victim")[0][0], 0)
        # Nothing of the dead client's is left holding a lock.
        with connect() as conn:
            cur = conn.cursor()
            cur.execute("SET LOCK_TIMEOUT 1000")
            cur.execute("INSERT INTO victim VALUES (1)")
            self.assertEqual(cur.execute("SELECT n FROM victim").fetchall()[0][0], 1)
        # The server itself runs on.
        os.kill(int(os.environ["TDS_SERVER_PID"]), 0)


if __name__ == "__main__":
    unittest.main()

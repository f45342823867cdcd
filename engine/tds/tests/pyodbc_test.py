"""pyodbc through FreeTDS's ODBC driver (tdsodbc) against sqlserverd, run under
with_sqlserverd.sh: every engine type arrives as the Python value SQL Server's would, NULLs of
every type as None, several result sets in order, a transaction rolled back leaves nothing,
clients inserting at once lose no row, and errors carry their number and SQLSTATE."""
import os
import threading
import unittest

import pyodbc

from tds_client_cases import TYPES

CONNECTION = (
    "DRIVER={driver};SERVER=127.0.0.1;PORT={port};UID={user};PWD={password};DATABASE={db}".format(
        driver=os.environ["TDS_DRIVER"], port=os.environ["TDS_PORT"],
        user=os.environ["TDS_USER"], password=os.environ["TDS_PASSWORD"],
        db=os.environ["TDS_DATABASE"]))


def connect(autocommit=True, tds_version=None):
    version = ";TDS_Version=" + tds_version if tds_version else ""
    return pyodbc.connect(CONNECTION + version, autocommit=autocommit, timeout=20)


class TypesRoundTrip(unittest.TestCase):
    def test_every_type_arrives_as_its_python_value_in_every_version(self):
        # 7.1 has no PLP (the (max) types go as text, ntext and image), 7.3 adds NBCROW.
        for version in ("7.1", "7.2", "7.3", "7.4"):
            with connect(tds_version=version) as conn:
                self.assertEqual(conn.getinfo(pyodbc.SQL_DBMS_NAME), "Microsoft SQL Server")
                self.check_types(conn.cursor(), version)

    def check_types(self, cur, version):
        for sql_type, literal, expected in TYPES:
            with self.subTest(version=version, sql_type=sql_type, literal=literal):
                cur.execute("SELECT CAST(%s AS %s) AS v, CAST(NULL AS %s) AS n"
                            % (literal, sql_type, sql_type))
                value, null = cur.fetchone()
                if isinstance(value, bytearray):
                    value = bytes(value)
                self.assertEqual(value, expected)
                self.assertEqual(type(value), type(expected))
                self.assertIsNone(null)

    def test_null_of_every_type_is_none_in_one_row(self):
        casts = ", ".join("CAST(NULL AS %s) AS c%d" % (t, i) for i, (t, _, _) in enumerate(TYPES))
        with connect() as conn:
            row = conn.cursor().execute("SELECT 7 AS k, " + casts).fetchone()
        self.assertEqual(list(row), [7] + [None] * len(TYPES))

    def test_table_columns_of_every_type_round_trip(self):
        columns = ", ".join("c%d %s" % (i, t) for i, (t, _, _) in enumerate(TYPES))
        values = ", ".join(literal for _, literal, _ in TYPES)
        with connect() as conn:
            cur = conn.cursor()
            cur.execute("CREATE TABLE #all (%s)" % columns)
            cur.execute("INSERT INTO #all VALUES (%s)" % values)
            self.assertEqual(cur.rowcount, 1)
            cur.execute("INSERT INTO #all DEFAULT VALUES")
            rows = cur.execute("SELECT * FROM #all").fetchall()
        got = [bytes(v) if isinstance(v, bytearray) else v for v in rows[0]]
        self.assertEqual(got, [expected for _, _, expected in TYPES])
        self.assertEqual(list(rows[1]), [None] * len(TYPES))


class Batches(unittest.TestCase):
    def test_result_sets_and_row_counts_in_order(self):
        with connect() as conn:
            cur = conn.cursor()
            cur.execute("""
                CREATE TABLE #t (id int, name nvarchar(10))
                INSERT INTO #t VALUES (1, N'\u0622\u0628'), (2, NULL), (3, N'z')
                SELECT id, name FROM #t ORDER BY id
                UPDATE #t SET name = N'u' WHERE id > 1
                SELECT COUNT(*) FROM #t WHERE name = N'u'""")
            seen = []
            while True:
                if cur.description:
                    seen.append([tuple(r) for r in cur.fetchall()])
                else:
                    seen.append(cur.rowcount)
                if not cur.nextset():
                    break
        self.assertEqual(seen, [3, [(1, "\u0622\u0628"), (2, None), (3, "z")], 2, [(2,)]])

    def test_a_large_result_streams_whole(self):
        with connect() as conn:
            cur = conn.cursor()
            cur.execute("CREATE TABLE #d (n int)")
            cur.execute("INSERT INTO #d VALUES (0),(1),(2),(3),(4),(5),(6),(7),(8),(9)")
            cur.execute("SELECT a.n * 10000 + b.n * 1000 + c.n * 100 + d.n * 10 + e.n AS v, "
                        "REPLICATE(N'\u0634', 20) AS pad "
                        "FROM #d a, #d b, #d c, #d d, #d e")
            total = count = 0
            for row in cur:
                total += row.v
                count += 1
        self.assertEqual(count, 100000)
        self.assertEqual(total, sum(range(100000)))


class Transactions(unittest.TestCase):
    def test_rollback_leaves_nothing_and_commit_keeps(self):
        with connect() as setup:
            setup.cursor().execute(
                "IF OBJECT_ID('tx') IS NULL CREATE TABLE tx (id int)\nDELETE FROM tx")
        with connect(autocommit=False) as conn, connect() as other:
            cur = conn.cursor()
            cur.execute("INSERT INTO tx VALUES (1)")
            self.assertEqual(cur.execute("SELECT COUNT(*) FROM tx").fetchval(), 1)
            conn.rollback()
            self.assertEqual(cur.execute("SELECT COUNT(*) FROM tx").fetchval(), 0)
            self.assertEqual(other.cursor().execute("SELECT COUNT(*) FROM tx").fetchval(), 0)
            cur.execute("INSERT INTO tx VALUES (2)")
            conn.commit()
            self.assertEqual(other.cursor().execute("SELECT id FROM tx").fetchall()[0][0], 2)
            self.assertEqual(cur.execute("SELECT @@TRANCOUNT").fetchval(), 1)


class Concurrency(unittest.TestCase):
    def test_clients_inserting_at_once_lose_no_row(self):
        clients, rows = 4, 50
        with connect() as setup:
            setup.cursor().execute(
                "IF OBJECT_ID('many') IS NULL CREATE TABLE many (client int, n int)\n"
                "DELETE FROM many")
        failures = []

        def insert(client):
            try:
                with connect() as conn:
                    cur = conn.cursor()
                    for n in range(rows):
                        cur.execute("INSERT INTO many VALUES (%d, %d)" % (client, n))
            except pyodbc.Error as e:  # reported below, on the test's own thread
                failures.append(e)

        threads = [threading.Thread(target=insert, args=(c,)) for c in range(clients)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(failures, [])
        with connect() as conn:
            counts = conn.cursor().execute(
                "SELECT client, COUNT(DISTINCT n) FROM many GROUP BY client ORDER BY client"
            ).fetchall()
        self.assertEqual([tuple(r) for r in counts], [(c, rows) for c in range(clients)])


class Errors(unittest.TestCase):
    CASES = [
        ("SELECT * FROM no_such_table", 208, "42S02", "Invalid object name 'no_such_table'."),
        ("SELECT 1 / 0", 8134, "22012", "Divide by zero error encountered."),
        ("SELECT nope FROM (SELECT 1 AS a) t", 207, "42S22", "Invalid column name 'nope'."),
        ("RAISERROR('own failure', 16, 1)", 50000, "42000", "own failure"),
    ]

    def test_number_sqlstate_and_text(self):
        with connect() as conn:
            cur = conn.cursor()
            for sql, number, sqlstate, text in self.CASES:
                with self.subTest(sql=sql):
                    with self.assertRaises(pyodbc.Error) as raised:
                        cur.execute(sql)
                        while cur.nextset():
                            pass
                    state, message = raised.exception.args
                    self.assertEqual(state, sqlstate)
                    self.assertIn("[SQL Server]%s (%d)" % (text, number), message)
            # The connection goes on after its errors.
            self.assertEqual(cur.execute("SELECT 5").fetchval(), 5)

    def test_wrong_password_is_refused_with_18456(self):
        with self.assertRaises(pyodbc.Error) as raised:
            pyodbc.connect(CONNECTION.replace(os.environ["TDS_PASSWORD"], "wrong"), timeout=20)
        self.assertIn("Login failed for user 'u'. (18456)", str(raised.exception))


if __name__ == "__main__":
    unittest.main()

"""pymssql (FreeTDS's DB-Library) against sqlserverd, run under with_sqlserverd.sh: every engine
type arrives as its Python value, NULLs as None, a query with parameters (pymssql quotes them into
the batch) carries Persian text, a transaction rolled back leaves nothing, and an error carries
its number and the server's text."""
import os
import unittest
import uuid

import pymssql

from tds_client_cases import TYPES


def connect(autocommit=True):
    return pymssql.connect(server="127.0.0.1", port=int(os.environ["TDS_PORT"]),
                           user=os.environ["TDS_USER"], password=os.environ["TDS_PASSWORD"],
                           database=os.environ["TDS_DATABASE"], autocommit=autocommit,
                           login_timeout=20)


def expected_value(sql_type, value):
    # pymssql returns uniqueidentifier as uuid.UUID where pyodbc gives the text.
    return uuid.UUID(value) if sql_type == "uniqueidentifier" else value


class PymssqlRoundTrip(unittest.TestCase):
    def test_every_type_and_its_null(self):
        with connect() as conn:
            cur = conn.cursor()
            for sql_type, literal, expected in TYPES:
                with self.subTest(sql_type=sql_type, literal=literal):
                    cur.execute("SELECT CAST(%s AS %s), CAST(NULL AS %s)"
                                % (literal, sql_type, sql_type))
                    value, null = cur.fetchone()
                    want = expected_value(sql_type, expected)
                    self.assertEqual(value, want)
                    self.assertEqual(type(value), type(want))
                    self.assertIsNone(null)

    def test_parameters_with_persian_text(self):
        with connect() as conn:
            cur = conn.cursor()
            cur.execute("CREATE TABLE #c (id int, name nvarchar(30))")
            cur.executemany("INSERT INTO #c VALUES (%d, %s)",
                            [(1, "\u0634\u0631\u06a9\u062a"), (2, "O'Brien"), (3, None)])
            cur.execute("SELECT id FROM #c WHERE name = %s", ("\u0634\u0631\u06a9\u062a",))
            self.assertEqual(cur.fetchall(), [(1,)])
            cur.execute("SELECT name FROM #c ORDER BY id")
            self.assertEqual(cur.fetchall(), [("\u0634\u0631\u06a9\u062a",), ("O'Brien",), (None,)])

    def test_rollback_leaves_nothing(self):
        with connect() as setup:
            setup.cursor().execute(
                "IF OBJECT_ID('pm_tx') IS NULL CREATE TABLE pm_tx (id int)\nDELETE FROM pm_tx")
        with connect(autocommit=False) as conn, connect() as other:
            cur = conn.cursor()
            cur.execute("INSERT INTO pm_tx VALUES (1)")
            conn.rollback()
            other_cur = other.cursor()
            other_cur.execute("SELECT COUNT(*) FROM pm_tx")
            self.assertEqual(other_cur.fetchone()[0], 0)

    def test_error_number_and_text(self):
        with connect() as conn:
            cur = conn.cursor()
            with self.assertRaises(pymssql.ProgrammingError) as raised:
                cur.execute("SELECT * FROM no_such_table")
            number, message = raised.exception.args
            self.assertEqual(number, 208)
            self.assertTrue(message.startswith(b"Invalid object name 'no_such_table'."), message)


if __name__ == "__main__":
    unittest.main()

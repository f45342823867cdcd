#!/usr/bin/python3
"""The TDS benchmark's client (bench/tds_bench.sh runs it through with_sqlserverd.sh).

Through pyodbc and FreeTDS's ODBC driver to the sqlserverd of TDS_PORT:
  select  the table `wide` (ROWS rows, made beforehand by the shell) read whole, rows per second;
  rpc     ROUND_TRIPS parameterized single-row INSERTs (each an sp_executesql RPC), round trips
          per second: in one transaction as pyodbc connects by default (rpc), then each in its own
          committed transaction (rpc_autocommit), the table's row count checked after; and as
          many parameterized SELECTs (rpc_select);
  insert  WRITERS client processes each inserting EACH single rows in autocommit into one table,
          rows per second in all, then the table's row count checked (no row lost).
Prints one tab-separated line per measure: name, count, seconds, per second.
"""
import multiprocessing
import os
import sys
import time

import pyodbc


def connect(autocommit=True):
    return pyodbc.connect(
        "Driver={%s};Server=127.0.0.1;Port=%s;Database={%s};UID={%s};PWD={%s};TDS_Version=7.4;"
        % (os.environ["TDS_DRIVER"], os.environ["TDS_PORT"], os.environ["TDS_DATABASE"],
           os.environ["TDS_USER"], os.environ["TDS_PASSWORD"]),
        autocommit=autocommit)


def report(name, count, seconds):
    print("%s\t%d\t%.3f\t%.0f" % (name, count, seconds, count / seconds), flush=True)


def select_all(rows):
    cursor = connect().cursor()
    start = time.monotonic()
    cursor.execute("SELECT * FROM wide")
    fetched = 0
    while True:
        chunk = cursor.fetchmany(5000)
        if not chunk:
            break
        fetched += len(chunk)
    elapsed = time.monotonic() - start
    if fetched != rows:
        sys.exit("tds_bench: read %d rows of %d" % (fetched, rows))
    report("select", fetched, elapsed)


def server_cpu_seconds():
    """The CPU time sqlserverd has used so far (user and system)."""
    with open("/proc/%s/stat" % os.environ["TDS_SERVER_PID"]) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def timed_round_trips(cursor, name, count, statement, check):
    start = time.monotonic()
    cpu = server_cpu_seconds()
    for i in range(count):
        check(i, cursor.execute(statement, i))
    elapsed = time.monotonic() - start
    report(name, count, elapsed)
    # What the server itself spent: the rate one free core would give it.
    report(name + "_server_cpu", count, max(server_cpu_seconds() - cpu, 1e-3))


def round_trips(count):
    def inserted(i, c):
        if c.rowcount != 1:
            sys.exit("tds_bench: INSERT %d affected %r rows" % (i, c.rowcount))

    def selected(i, c):
        value = c.fetchone()[0]
        if value != i + 1:
            sys.exit("tds_bench: SELECT %d + 1 gave %r" % (i, value))

    insert = "INSERT INTO trip (n, note) VALUES (?, N'row')"
    # As pyodbc connects by default: the INSERTs in one transaction, committed at the end.
    connection = connect(autocommit=False)
    cursor = connection.cursor()
    cursor.execute("SELECT ? + 1", 0).fetchone()
    timed_round_trips(cursor, "rpc", count, insert, inserted)
    connection.commit()
    # Each INSERT its own transaction, each commit flushed to disk before the answer.
    cursor = connect().cursor()
    timed_round_trips(cursor, "rpc_autocommit", count, insert, inserted)
    rows = cursor.execute("SELECT COUNT(*) FROM trip").fetchone()[0]
    if rows != 2 * count:
        sys.exit("tds_bench: %d INSERT round trips left %d rows" % (2 * count, rows))
    timed_round_trips(cursor, "rpc_select", count, "SELECT ? + 1", selected)


def writer(number, each):
    cursor = connect().cursor()
    for n in range(each):
        cursor.execute("INSERT INTO feed (writer, n, note) VALUES (?, ?, ?)", number, n, "row")


def concurrent_inserts(writers, each):
    start = time.monotonic()
    procs = [multiprocessing.Process(target=writer, args=(w, each)) for w in range(writers)]
    for p in procs:
        p.start()
    for p in procs:
        p.join()
        if p.exitcode != 0:
            sys.exit("tds_bench: a writer failed")
    elapsed = time.monotonic() - start
    rows = connect().cursor().execute("SELECT COUNT(*) FROM feed").fetchone()[0]
    if rows != writers * each:
        sys.exit("tds_bench: %d writers of %d rows each left %d rows" % (writers, each, rows))
    report("insert%d" % writers, rows, elapsed)


def main():
    rows, trips, writers, each = (int(a) for a in sys.argv[1:5])
    select_all(rows)
    round_trips(trips)
    concurrent_inserts(writers, each)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""The TDS benchmark's client (bench/tds_bench.sh runs it through with_sqlserverd.sh).

Through pyodbc and FreeTDS's ODBC driver to the sqlserverd of TDS_PORT:
  select  the table `wide` (ROWS rows, made beforehand by the shell) read whole, rows per second;
  rpc     ROUND_TRIPS parameterized statements (each an sp_executesql RPC), round trips per second;
  insert  WRITERS client processes inserting single rows in autocommit into one table for SECONDS
          seconds, rows per second in all.
Prints one tab-separated line per measure: name, count, seconds, per second.
"""
import multiprocessing
import os
import sys
import time

import pyodbc


def connect():
    return pyodbc.connect(
        "Driver={%s};Server=127.0.0.1;Port=%s;Database={%s};UID={%s};PWD={%s};TDS_Version=7.4;"
        % (os.environ["TDS_DRIVER"], os.environ["TDS_PORT"], os.environ["TDS_DATABASE"],
           os.environ["TDS_USER"], os.environ["TDS_PASSWORD"]),
        autocommit=True)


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


def round_trips(count):
    cursor = connect().cursor()
    cursor.execute("SELECT ? + 1", 0).fetchone()
    start = time.monotonic()
    cpu = server_cpu_seconds()
    for i in range(count):
        value = cursor.execute("SELECT ? + 1", i).fetchone()[0]
        if value != i + 1:
            sys.exit("tds_bench: SELECT %d + 1 gave %r" % (i, value))
    elapsed = time.monotonic() - start
    report("rpc", count, elapsed)
    # What the server itself spent: the rate one free core would give it.
    report("rpc_server_cpu", count, max(server_cpu_seconds() - cpu, 1e-3))


def writer(number, seconds, counts):
    cursor = connect().cursor()
    end = time.monotonic() + seconds
    n = 0
    while time.monotonic() < end:
        cursor.execute("INSERT INTO feed (writer, n, note) VALUES (?, ?, ?)", number, n, "row")
        n += 1
    counts.put(n)


def concurrent_inserts(writers, seconds):
    counts = multiprocessing.Queue()
    start = time.monotonic()
    procs = [multiprocessing.Process(target=writer, args=(w, seconds, counts))
             for w in range(writers)]
    for p in procs:
        p.start()
    total = sum(counts.get() for _ in procs)
    for p in procs:
        p.join()
        if p.exitcode != 0:
            sys.exit("tds_bench: a writer failed")
    report("insert%d" % writers, total, time.monotonic() - start)


def main():
    rows, trips, writers, seconds = (int(a) for a in sys.argv[1:5])
    select_all(rows)
    round_trips(trips)
    concurrent_inserts(writers, seconds)


if __name__ == "__main__":
    main()

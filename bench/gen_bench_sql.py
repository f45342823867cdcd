#!/usr/bin/env python3
"""Writes the SQL scripts of bench/engine_bench.sh into a directory, each work in two dialects:
Transact-SQL for sqlshell (*.tsql) and SQLite's (*.sqlite.sql).

  gen_bench_sql.py OUT_DIR [--rows N]

Files: schema (two tables), insert (N single-row INSERTs into t1 in one transaction), insert_go
(the same with GO after every 1000 lines, sqlshell only), load2 (t2 filled from t1, outside the
timing) and query (the count with a correlated scalar subquery on t2's primary key).
"""
import argparse
import os

INT_COLS = ["a1", "a2", "a3"]
TEXT_COLS = ["n1", "n2", "n3", "n4", "n5"]
MONEY_COLS = ["m1", "m2", "m3", "m4"]
DATE_COLS = ["d1", "d2", "d3"]
FLOAT_COLS = ["f1", "f2", "f3"]
COLUMNS = ["id", "k"] + INT_COLS + TEXT_COLS + MONEY_COLS + DATE_COLS + FLOAT_COLS  # 20

TSQL_TYPES = {"int": "int", "text": "nvarchar(50)", "money": "money", "date": "datetime",
              "float": "float"}
SQLITE_TYPES = {"int": "INTEGER", "text": "TEXT", "money": "NUMERIC", "date": "TEXT",
                "float": "REAL"}
WORDS = ["بيمه", "نامه", "کريمي", "تهران", "policy", "agency", "receipt", "alborz"]


def kind(col):
    if col in ("id", "k") or col in INT_COLS:
        return "int"
    if col in TEXT_COLS:
        return "text"
    if col in MONEY_COLS:
        return "money"
    if col in DATE_COLS:
        return "date"
    return "float"


def schema(types, pk):
    cols = [f"id {pk}"] + [f"{c} {types[kind(c)]} NULL" for c in COLUMNS[1:]]
    return ("CREATE TABLE t1 (" + ", ".join(cols) + ");\n"
            f"CREATE TABLE t2 (id {pk}, v {types['int']} NOT NULL);\n")


def row_values(i, rows, nstr):
    """Deterministic values of row i (1-based)."""
    r = (i * 2654435761) % 4294967296
    vals = [str(i), str((i * 7919) % rows + 1)]  # id, k: a key of t2 (ids 1..rows)
    vals += [str((r >> s) % 100000 - 50000) for s in (0, 5, 11)]
    for j in range(len(TEXT_COLS)):
        w = WORDS[(r >> (j * 3)) % len(WORDS)]
        vals.append(nstr(f"{w} {i} {j}"))
    vals += [f"{(r >> s) % 10000000}.{(r >> (s + 3)) % 10000:04d}" for s in (1, 4, 7, 9)]
    for j in range(len(DATE_COLS)):
        day = (r >> (j * 4)) % 3650
        y, rest = 2005 + day // 365, day % 365
        vals.append(f"'{y}-{rest // 31 % 12 + 1:02d}-{rest % 28 + 1:02d} "
                    f"{(r >> j) % 24:02d}:{(r >> 7) % 60:02d}:{(r >> 13) % 60:02d}'")
    vals += [f"{((r >> s) % 1000000) / 1000.0 - 500:.3f}" for s in (2, 6, 10)]
    assert len(vals) == 20
    return vals


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out_dir")
    ap.add_argument("--rows", type=int, default=100000)
    a = ap.parse_args()
    rows, out = a.rows, a.out_dir
    os.makedirs(out, exist_ok=True)
    col_list = ", ".join(COLUMNS)

    write(os.path.join(out, "schema.tsql"), schema(TSQL_TYPES, "int NOT NULL PRIMARY KEY"))
    write(os.path.join(out, "schema.sqlite.sql"),
          schema(SQLITE_TYPES, "INTEGER NOT NULL PRIMARY KEY"))

    tsql_rows, lite_rows = [], []
    for i in range(1, rows + 1):
        tsql_rows.append(f"INSERT INTO t1 ({col_list}) VALUES ("
                         + ", ".join(row_values(i, rows, lambda s: f"N'{s}'")) + ");\n")
        lite_rows.append(f"INSERT INTO t1 ({col_list}) VALUES ("
                         + ", ".join(row_values(i, rows, lambda s: f"'{s}'")) + ");\n")
    write(os.path.join(out, "insert.tsql"), "BEGIN TRAN;\n" + "".join(tsql_rows) + "COMMIT TRAN;\n")
    chunks = ["BEGIN TRAN;\nGO\n"]
    for i in range(0, rows, 1000):
        chunks.append("".join(tsql_rows[i:i + 1000]) + "GO\n")
    chunks.append("COMMIT TRAN;\n")
    write(os.path.join(out, "insert_go.tsql"), "".join(chunks))
    write(os.path.join(out, "insert.sqlite.sql"), "BEGIN;\n" + "".join(lite_rows) + "COMMIT;\n")

    load2 = "INSERT INTO t2 (id, v) SELECT id, id % 20 FROM t1;\n"
    write(os.path.join(out, "load2.tsql"), load2)
    write(os.path.join(out, "load2.sqlite.sql"), load2)
    query = ("SELECT COUNT(*) AS n FROM t1 "
             "WHERE (SELECT t2.v FROM t2 WHERE t2.id = t1.k) > 10;\n")
    write(os.path.join(out, "query.tsql"), query)
    write(os.path.join(out, "query.sqlite.sql"), query)


if __name__ == "__main__":
    main()

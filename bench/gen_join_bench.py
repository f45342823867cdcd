#!/usr/bin/env python3
"""Writes the scripts of bench/join_bench.sh into a directory, each in two dialects: Transact-SQL
for sqlshell (*.tsql) and SQLite's (*.sqlite.sql).

  gen_join_bench.py OUT_DIR [--rows N] [--seed S]

Files:
  small_schema.*   64 small tables t1..t64 (a few rows each, no index), columns a<i>, b<i>, c<i>,
                   x<i>, loaded in the same script;
  big_schema.*     an order book of N orders: region, nation, supplier, customer, part, orders
                   (N rows), lineitem (N rows), each with an integer primary key, loaded;
  q_<name>.*       one query each: chains and stars of 4..64 small tables whose WHERE equalities
                   are listed in a shuffled order, and 3- to 6-table joins of the order book with
                   GROUP BY and ORDER BY.
The file `queries` lists the query names in order.
"""
import argparse
import os
import random

SMALL_TABLES = 64
SMALL_ROWS = 6
CHAIN_SIZES = [4, 8, 12, 16, 17, 20, 22, 24, 32, 48, 64]
STAR_SIZES = [4, 8, 16, 24, 32, 64]


def small_schema():
    out = []
    for i in range(1, SMALL_TABLES + 1):
        out.append(f"CREATE TABLE t{i} (a{i} int, b{i} int, c{i} int, x{i} varchar(30));")
        rows = []
        for r in range(1, SMALL_ROWS + 1):
            # a and b take the values 1..rows (b shifted), c a few duplicates: a chain of
            # equalities keeps a handful of rows at every step.
            b = (r + i) % SMALL_ROWS + 1
            rows.append(f"({r}, {b}, {r % 3}, 'row {r} of t{i}')")
        out.append(f"INSERT INTO t{i} VALUES " + ", ".join(rows) + ";")
    return "\n".join(out) + "\n"


def shuffled_from(rng, tables):
    order = list(tables)
    rng.shuffle(order)
    return ", ".join(f"t{i}" for i in order)


def chain_query(rng, n):
    tables = rng.sample(range(1, SMALL_TABLES + 1), n)
    preds = [f"b{tables[k]} = a{tables[k + 1]}" for k in range(n - 1)]
    preds.append(f"a{tables[0]} IN (1, 2)")
    rng.shuffle(preds)
    cols = ", ".join(f"x{t}" for t in tables[:3])
    return f"SELECT {cols} FROM {shuffled_from(rng, tables)} WHERE " + " AND ".join(preds)


def star_query(rng, n):
    tables = rng.sample(range(1, SMALL_TABLES + 1), n)
    hub = tables[0]
    preds = [f"a{hub} = a{t}" if k % 2 else f"b{t} = a{hub}" for k, t in enumerate(tables[1:])]
    preds.append(f"c{hub} = 1")
    rng.shuffle(preds)
    cols = ", ".join(f"x{t}" for t in tables[:3])
    return f"SELECT {cols} FROM {shuffled_from(rng, tables)} WHERE " + " AND ".join(preds)


def big_schema(n, pk, text):
    customers = max(10, n // 10)
    suppliers = max(10, n // 100)
    parts = max(10, n // 5)
    ddl = [
        f"CREATE TABLE region (r_regionkey int {pk}, r_name {text});",
        f"CREATE TABLE nation (n_nationkey int {pk}, n_name {text}, n_regionkey int);",
        f"CREATE TABLE supplier (s_suppkey int {pk}, s_name {text}, s_nationkey int);",
        f"CREATE TABLE customer (c_custkey int {pk}, c_name {text}, c_nationkey int, "
        "c_segment int);",
        f"CREATE TABLE part (p_partkey int {pk}, p_name {text}, p_size int);",
        f"CREATE TABLE orders (o_orderkey int {pk}, o_custkey int, o_year int, o_status int);",
        f"CREATE TABLE lineitem (l_id int {pk}, l_orderkey int, l_partkey int, l_suppkey int, "
        "l_quantity int, l_price int);",
    ]
    rng = random.Random(7)
    data = {
        "region": [(r, f"'region {r}'") for r in range(5)],
        "nation": [(k, f"'nation {k}'", k % 5) for k in range(25)],
        "supplier": [(s, f"'supplier {s}'", rng.randrange(25)) for s in range(1, suppliers + 1)],
        "customer": [(c, f"'customer {c}'", rng.randrange(25), rng.randrange(5))
                     for c in range(1, customers + 1)],
        "part": [(p, f"'part {p}'", rng.randrange(1, 51)) for p in range(1, parts + 1)],
        "orders": [(o, rng.randrange(1, customers + 1), 1995 + rng.randrange(5), rng.randrange(3))
                   for o in range(1, n + 1)],
        "lineitem": [(i, rng.randrange(1, n + 1), rng.randrange(1, parts + 1),
                      rng.randrange(1, suppliers + 1), rng.randrange(1, 51),
                      rng.randrange(100, 10000)) for i in range(1, n + 1)],
    }
    out = ddl[:]
    for table, rows in data.items():
        for k in range(0, len(rows), 1000):  # T-SQL takes at most 1000 rows per VALUES
            chunk = rows[k:k + 1000]
            out.append(f"INSERT INTO {table} VALUES " +
                       ", ".join("(" + ", ".join(str(v) for v in r) + ")" for r in chunk) + ";")
    return "\n".join(out) + "\n"


BIG_QUERIES = {
    # 3 tables: revenue per customer segment and year.
    "big3_segment_year":
        "SELECT c_segment, o_year, COUNT(*) AS n, SUM(l_price) AS revenue "
        "FROM lineitem, orders, customer "
        "WHERE o_custkey = c_custkey AND l_orderkey = o_orderkey AND o_status = 1 "
        "GROUP BY c_segment, o_year ORDER BY c_segment, o_year",
    # 4 tables, written with JOIN ... ON in an unhelpful order.
    "big4_nation_revenue":
        "SELECT n_name, SUM(l_price * l_quantity) AS revenue "
        "FROM nation JOIN customer ON c_nationkey = n_nationkey "
        "JOIN orders ON o_custkey = c_custkey JOIN lineitem ON l_orderkey = o_orderkey "
        "WHERE o_year = 1997 GROUP BY n_name ORDER BY revenue DESC, n_name",
    # 5 tables: supplier and customer of the same nation.
    "big5_local_suppliers":
        "SELECT n_name, COUNT(*) AS n FROM customer, orders, lineitem, supplier, nation "
        "WHERE s_nationkey = n_nationkey AND c_custkey = o_custkey AND l_suppkey = s_suppkey "
        "AND l_orderkey = o_orderkey AND c_nationkey = s_nationkey "
        "GROUP BY n_name ORDER BY n DESC, n_name",
    # 6 tables: region, nation, supplier, lineitem, part, orders; a filter on a small table.
    "big6_region_parts":
        "SELECT r_name, o_year, SUM(l_quantity) AS qty "
        "FROM lineitem, part, supplier, nation, region, orders "
        "WHERE l_partkey = p_partkey AND r_regionkey = n_regionkey AND l_suppkey = s_suppkey "
        "AND s_nationkey = n_nationkey AND o_orderkey = l_orderkey AND p_size < 10 "
        "GROUP BY r_name, o_year ORDER BY r_name, o_year",
    # 3 tables with TOP and ORDER BY over an aggregate.
    "big3_top_customers":
        "SELECT TOP 10 c_name, SUM(l_price) AS spent FROM customer "
        "JOIN orders ON o_custkey = c_custkey JOIN lineitem ON l_orderkey = o_orderkey "
        "GROUP BY c_name ORDER BY spent DESC, c_name",
}


def sqlite_text(q):
    """The same query in SQLite's dialect (TOP n becomes LIMIT n)."""
    if q.startswith("SELECT TOP "):
        n, rest = q[len("SELECT TOP "):].split(" ", 1)
        return f"SELECT {rest} LIMIT {n}"
    return q


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--rows", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=5)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)

    def write(name, tsql, lite):
        with open(os.path.join(a.out, name + ".tsql"), "w", encoding="utf-8") as f:
            f.write("SET NOCOUNT ON;\n" + tsql)
        with open(os.path.join(a.out, name + ".sqlite.sql"), "w", encoding="utf-8") as f:
            f.write(lite)

    small = small_schema()
    write("small_schema", small, "BEGIN;\n" + small + "COMMIT;\n")
    write("big_schema", big_schema(a.rows, "PRIMARY KEY", "varchar(30)"),
          "BEGIN;\n" + big_schema(a.rows, "PRIMARY KEY", "TEXT") + "COMMIT;\n")

    rng = random.Random(a.seed)
    names = []
    for n in CHAIN_SIZES:
        names.append((f"chain{n:02d}", chain_query(rng, n)))
    for n in STAR_SIZES:
        names.append((f"star{n:02d}", star_query(rng, n)))
    names += list(BIG_QUERIES.items())
    for name, q in names:
        write("q_" + name, q + ";\n", sqlite_text(q) + ";\n")
    with open(os.path.join(a.out, "queries"), "w", encoding="utf-8") as f:
        f.write("\n".join(n for n, _ in names) + "\n")


if __name__ == "__main__":
    main()

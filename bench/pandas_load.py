#!/usr/bin/env python3
"""pandas' to_sql through SQLAlchemy and PyMySQL, appending the benchmark CSV
to an existing table; read_csv is timed apart from to_sql.
    pandas_load.py CSV HOST PORT USER DATABASE TABLE   (password: TABULIFT_PASSWORD)"""
import os
import sys
import time

import pandas as pd
import sqlalchemy

path, host, port, user, database, table = sys.argv[1:7]
t0 = time.monotonic()
df = pd.read_csv(path, parse_dates=["created"])
t1 = time.monotonic()
url = sqlalchemy.engine.URL.create("mysql+pymysql", username=user, password=os.environ.get("TABULIFT_PASSWORD", ""),
                                   host=host, port=int(port), database=database, query={"charset": "utf8mb4"})
engine = sqlalchemy.create_engine(url)
t2 = time.monotonic()
df.to_sql(table, engine, if_exists="append", index=False)
t3 = time.monotonic()
print(f"{len(df)} rows in {t3 - t2:.2f} s ({len(df) / (t3 - t2):.0f} rows/s); read_csv {t1 - t0:.2f} s")

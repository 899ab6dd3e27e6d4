#!/usr/bin/python3
"""Times reading a large workbook: ours against xlrd and FreeXL (.xls) and
against xlsx2csv (.xlsx).

Generates bench/out/bench.xls (xlwt) and bench/out/bench.xlsx (openpyxl), 3
sheets x ROWS rows x 6 columns of integers, decimals, text, date-times and
booleans, unless they exist; then runs every reader REPEAT times and reports
the best wall time of each.

  /usr/bin/python3 bench/workbook_bench.py [--build build] [--rows 65000] [--repeat 3]

Needs python3-xlwt, python3-openpyxl, python3-xlrd, xlsx2csv and the
workbook_bench and freexl_bench programs of the build (bench/CMakeLists.txt).
"""
import argparse
import datetime as dt
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
OUT = os.path.join(HERE, "out")
SHEETS = 3
HEADER = ["id", "amount", "name", "when", "flag", "city"]
CITIES = ["Berlin", "Paris", "Zürich", "Kraków", "Lisboa", "Oslo", "Wien", "Praha"]


def row(i):
    return [
        i,
        round(i * 1.37 + 0.25, 2),
        "customer %d" % i,
        dt.datetime(2000, 1, 1) + dt.timedelta(minutes=37 * i),
        i % 3 == 0,
        CITIES[i % len(CITIES)],
    ]


def make_xls(path, rows):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    when = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    plain = xlwt.Style.default_style
    for s in range(SHEETS):
        ws = wb.add_sheet("Sheet %d" % (s + 1))
        for c, h in enumerate(HEADER):
            ws.write(0, c, h)
        for i in range(1, rows + 1):
            values = row(i + s * rows)
            for c, v in enumerate(values):
                ws.write(i, c, v, when if c == 3 else plain)
    wb.save(path)


def make_xlsx(path, rows):
    import openpyxl
    from openpyxl.cell import WriteOnlyCell
    wb = openpyxl.Workbook(write_only=True)
    for s in range(SHEETS):
        ws = wb.create_sheet("Sheet %d" % (s + 1))
        ws.append(HEADER)
        for i in range(1, rows + 1):
            values = row(i + s * rows)
            when = WriteOnlyCell(ws, value=values[3])
            when.number_format = "yyyy-mm-dd hh:mm:ss"
            values[3] = when
            ws.append(values)
    wb.save(path)


XLRD_SCRIPT = r"""
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
n = 0
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for cell in sheet.row(r):
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                v = xlrd.xldate_as_datetime(v, book.datemode)
            n += 1
print(n, file=sys.stderr)
"""


def cpu_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(command, repeat):
    """Best wall time and best CPU time (user + system) over the runs. On a
    shared machine the CPU time is the fairer figure."""
    best_wall = best_cpu = None
    for _ in range(repeat):
        cpu = cpu_of_children()
        start = time.perf_counter()
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        wall = time.perf_counter() - start
        cpu = cpu_of_children() - cpu
        if done.returncode != 0:
            raise RuntimeError("%s failed: %s" % (command[0], done.stderr.strip()))
        best_wall = wall if best_wall is None else min(best_wall, wall)
        best_cpu = cpu if best_cpu is None else min(best_cpu, cpu)
        if wall > 30:  # slow enough that one run tells
            break
    return best_wall, best_cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rows", type=int, default=65000)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    os.makedirs(OUT, exist_ok=True)
    xls = os.path.join(OUT, "bench-%d.xls" % args.rows)
    xlsx = os.path.join(OUT, "bench-%d.xlsx" % args.rows)
    for path, make in ((xls, make_xls), (xlsx, make_xlsx)):
        if not os.path.exists(path):
            print("writing %s ..." % path, file=sys.stderr)
            make(path + ".tmp", args.rows)
            os.replace(path + ".tmp", path)

    ours = os.path.join(args.build, "bench", "workbook_bench")
    freexl = os.path.join(args.build, "bench", "freexl_bench")
    csv_dir = tempfile.mkdtemp(prefix="tabulift-bench-")
    try:
        results = {
            "ours .xls": timed([ours, xls, "--header"], args.repeat),
            "xlrd .xls": timed(["/usr/bin/python3", "-c", XLRD_SCRIPT, xls], args.repeat),
            "FreeXL .xls": timed([freexl, xls], args.repeat),
            "ours .xlsx": timed([ours, xlsx, "--header"], args.repeat),
            "xlsx2csv .xlsx": timed(["xlsx2csv", "-a", xlsx, csv_dir], args.repeat),
        }
    finally:
        shutil.rmtree(csv_dir, ignore_errors=True)

    print("%d sheets x %d rows x 6 columns; .xls %.1f MB, .xlsx %.1f MB; best of %d runs; load average %.1f" % (
        SHEETS, args.rows, os.path.getsize(xls) / 1e6, os.path.getsize(xlsx) / 1e6, args.repeat,
        os.getloadavg()[0]))
    print("  %-16s %10s %10s" % ("", "wall s", "CPU s"))
    for name, (wall, cpu) in results.items():
        print("  %-16s %10.3f %10.3f" % (name, wall, cpu))
    for label, theirs, mine, target in (("xlrd", "xlrd .xls", "ours .xls", 5),
                                        ("FreeXL", "FreeXL .xls", "ours .xls", 20),
                                        ("xlsx2csv", "xlsx2csv .xlsx", "ours .xlsx", 5)):
        print("  ours vs %-8s %6.1fx faster by wall time, %6.1fx by CPU time (target %dx)" % (
            label, results[theirs][0] / results[mine][0], results[theirs][1] / results[mine][1], target))


if __name__ == "__main__":
    sys.exit(main())

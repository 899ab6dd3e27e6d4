#!/usr/bin/python3
"""Times reading a large workbook: ours against xlrd and FreeXL (.xls),
against xlsx2csv (.xlsx), and against LibreOffice's own conversion to CSV
and pandas with odfpy (.ods).

Generates bench/out/bench-ROWS.xls (xlwt) and bench/out/bench-ROWS.xlsx
(openpyxl), 3 sheets x ROWS rows x 6 columns of integers, decimals, text,
date-times and booleans, and bench/out/bench-ODSROWS.ods, the same data
saved as .ods by LibreOffice (soffice --headless --convert-to ods), unless
they exist; then runs every reader REPEAT times and reports the best wall and
CPU time of each. The .ods has its own row count (--ods-rows, default the
same as --rows): pandas with odfpy holds the whole document in memory, about
23 KB per row, and takes minutes at 65000 rows.

For the .ods the figure that counts is our whole conversion (tabulift-cli
dump of every sheet to an SQL file) against LibreOffice converting every
sheet to CSV and pandas reading every sheet; the faster of the two is the
one to beat, by 5x.

  /usr/bin/python3 bench/workbook_bench.py [--build build] [--rows 65000] [--ods-rows N] [--repeat 3]

Needs python3-xlwt, python3-openpyxl, python3-xlrd, xlsx2csv,
libreoffice-calc-nogui, python3-pandas, python3-odf and the workbook_bench,
freexl_bench and tabulift-cli programs of the build (bench/CMakeLists.txt).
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


def make_ods(path, rows):
    """The bench data as LibreOffice saves it in its own format."""
    work = tempfile.mkdtemp(prefix="tabulift-bench-ods-")
    try:
        xlsx = os.path.join(work, "bench.xlsx")
        make_xlsx(xlsx, rows)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--convert-to", "ods", "--outdir", work, xlsx], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        shutil.move(os.path.join(work, "bench.ods"), path)
    finally:
        shutil.rmtree(work, ignore_errors=True)


# Every sheet, as the csv module writes them, so that pandas converts as
# much as the others do.
PANDAS_ODF_SCRIPT = r"""
import sys, pandas
sheets = pandas.read_excel(sys.argv[1], sheet_name=None, engine="odf")
for name, frame in sheets.items():
    frame.to_csv(sys.argv[2] + "/" + name + ".csv", index=False)
"""

# LibreOffice 7.2 and later write every sheet to its own file when the
# filter's 12th token is -1: comma, double quote, UTF-8, from row 1.
LIBREOFFICE_CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rows", type=int, default=65000)
    parser.add_argument("--ods-rows", type=int, default=None)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    ods_rows = args.ods_rows or args.rows

    os.makedirs(OUT, exist_ok=True)
    xls = os.path.join(OUT, "bench-%d.xls" % args.rows)
    xlsx = os.path.join(OUT, "bench-%d.xlsx" % args.rows)
    ods = os.path.join(OUT, "bench-%d.ods" % ods_rows)
    for path, make, rows in ((xls, make_xls, args.rows), (xlsx, make_xlsx, args.rows), (ods, make_ods, ods_rows)):
        if not os.path.exists(path):
            print("writing %s ..." % path, file=sys.stderr)
            make(path + ".tmp", rows)
            os.replace(path + ".tmp", path)

    ours = os.path.join(args.build, "bench", "workbook_bench")
    freexl = os.path.join(args.build, "bench", "freexl_bench")
    cli = os.path.join(args.build, "src", "cli", "tabulift-cli")
    csv_dir = tempfile.mkdtemp(prefix="tabulift-bench-")
    profile = "file://" + os.path.join(csv_dir, "lo-profile")
    libreoffice = ["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                   LIBREOFFICE_CSV_FILTER, "--outdir", csv_dir, ods]
    try:
        # LibreOffice sets up a new profile on its first start; not timed.
        subprocess.run(libreoffice[:3] + ["--terminate_after_init"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        results = {
            "ours .xls": timed([ours, xls, "--header"], args.repeat),
            "xlrd .xls": timed(["/usr/bin/python3", "-c", XLRD_SCRIPT, xls], args.repeat),
            "FreeXL .xls": timed([freexl, xls], args.repeat),
            "ours .xlsx": timed([ours, xlsx, "--header"], args.repeat),
            "xlsx2csv .xlsx": timed(["xlsx2csv", "-a", xlsx, csv_dir], args.repeat),
            "ours .ods": timed([ours, ods, "--header"], args.repeat),
            "ours .ods dump": timed([cli, "dump", ods, "--header", "-o", os.path.join(csv_dir, "ods.sql")],
                                    args.repeat),
            "LibreOffice .ods": timed(libreoffice, args.repeat),
            "pandas+odf .ods": timed(["/usr/bin/python3", "-c", PANDAS_ODF_SCRIPT, ods, csv_dir], args.repeat),
        }
    finally:
        shutil.rmtree(csv_dir, ignore_errors=True)

    print("%d sheets x %d rows x 6 columns; .xls %.1f MB, .xlsx %.1f MB; .ods (%d rows) %.1f MB; best of %d runs; "
          "load average %.1f" % (SHEETS, args.rows, os.path.getsize(xls) / 1e6, os.path.getsize(xlsx) / 1e6, ods_rows,
                                 os.path.getsize(ods) / 1e6, args.repeat, os.getloadavg()[0]))
    print("  %-18s %10s %10s" % ("", "wall s", "CPU s"))
    for name, (wall, cpu) in results.items():
        print("  %-18s %10.3f %10.3f" % (name, wall, cpu))
    # The faster peer on .ods, by CPU time (the fairer figure on a shared
    # machine).
    fastest_ods = min(("LibreOffice .ods", "pandas+odf .ods"), key=lambda k: results[k][1])
    for label, theirs, mine, target in (("xlrd", "xlrd .xls", "ours .xls", 5),
                                        ("FreeXL", "FreeXL .xls", "ours .xls", 20),
                                        ("xlsx2csv", "xlsx2csv .xlsx", "ours .xlsx", 5),
                                        ("LibreOffice", "LibreOffice .ods", "ours .ods dump", 0),
                                        ("pandas+odf", "pandas+odf .ods", "ours .ods dump", 0),
                                        ("fastest", fastest_ods, "ours .ods dump", 5)):
        print("  ours vs %-11s %6.1fx faster by wall time, %6.1fx by CPU time%s" % (
            label, results[theirs][0] / results[mine][0], results[theirs][1] / results[mine][1],
            " (target %dx)" % target if target else ""))


if __name__ == "__main__":
    sys.exit(main())

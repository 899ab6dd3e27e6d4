#!/usr/bin/env python3
"""Writes the benchmark CSV: ROWS rows of an integer, a decimal, a short text
with quotes, commas and UTF-8, a date-time, and a sometimes-empty column."""
import csv
import random
import sys

path, rows = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
rnd = random.Random(42)
words = ["alpha", "beta", "gamma", 'say "hi"', "a, b", "Grüße", "naïve", "日本", "O'Brien", "plain text"]
with open(path, "w", newline="", encoding="utf-8") as f:
    w = csv.writer(f)
    w.writerow(["id", "amount", "label", "created", "note"])
    for i in range(1, rows + 1):
        w.writerow([
            i,
            f"{rnd.uniform(-100000, 100000):.2f}",
            f"{rnd.choice(words)} {rnd.choice(words)} {rnd.choice(words)} {i % 977}",
            f"20{rnd.randint(10, 24):02d}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d} "
            f"{rnd.randint(0, 23):02d}:{rnd.randint(0, 59):02d}:{rnd.randint(0, 59):02d}",
            "" if i % 3 == 0 else f"note {rnd.randint(0, 99999)}",
        ])

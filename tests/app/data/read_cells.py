#!/usr/bin/python3
"""Prints the cells of a file as JSON rows: read_cells.py csv FILE reads a CSV with
Python's csv module (UTF-8 with its byte-order mark, ";" between fields); read_cells.py
xlsx FILE reads the first sheet with openpyxl, each cell as [type, value] where type is
"n" for a number, "s" for a text, "f" for a formula and "" for an empty cell."""
import csv
import json
import sys

mode, path = sys.argv[1], sys.argv[2]
if mode == "csv":
    with open(path, encoding="utf-8-sig", newline="") as f:
        rows = list(csv.reader(f, delimiter=";"))
else:
    import openpyxl
    sheet = openpyxl.load_workbook(path).worksheets[0]
    rows = []
    for row in sheet.iter_rows():
        cells = []
        for cell in row:
            if cell.value is None:
                cells.append(["", ""])
            elif cell.data_type == "f":
                cells.append(["f", str(cell.value)])
            elif isinstance(cell.value, (int, float)):
                cells.append(["n", cell.value])
            else:
                cells.append(["s", str(cell.value)])
        rows.append(cells)
json.dump(rows, sys.stdout, ensure_ascii=False)

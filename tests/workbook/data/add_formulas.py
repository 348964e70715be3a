"""Copies a workbook with formulas put into its first sheet, for a spreadsheet program
to calculate: add_formulas.py in.xlsx out.xlsx CELL=FORMULA..."""
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
for assignment in sys.argv[3:]:
    cell, formula = assignment.split("=", 1)
    sheet[cell] = "=" + formula
book.save(sys.argv[2])

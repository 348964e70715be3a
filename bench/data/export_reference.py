"""The yardstick of the export benchmark: the same export written with Debian's
python3-dbfread and python3-openpyxl. Reads the month's balance table, keeps the rows of
one store that have a unit (the stock query's join), names groups and subgroups, sorts by
group, subgroup and name, and writes the simple layout's cells and styles: caption band,
headers and totals on dark blue in white bold Arial, every second item shaded, item values
as three-decimal texts, totals as numbers, the number format over D2 to the last row.

    export_reference.py ACCOUNTING_DIR STORE BALANCE_KIND(1|2) SHEET_NAME OUT.xlsx [IN.xlsx]
"""
import datetime
import os
import sys

import openpyxl
from dbfread import DBF
from openpyxl.styles import Alignment, Font, PatternFill

DARK = PatternFill("solid", fgColor="FF003399")
LIGHT = PatternFill("solid", fgColor="FF99CCFF")
BAND_FONT = Font(name="Arial", bold=True, color="FFFFFFFF")
CAPTION_FONT = Font(name="Arial", size=11, bold=True, color="FFFFFFFF")
CENTRE = Alignment(horizontal="center")


def three_decimals(value):
    text = repr(float(value))
    if text.endswith(".0"):
        text = text[:-2]
    if "e" in text:
        return text
    whole, _, fraction = text.partition(".")
    return whole + "," + (fraction + "000")[:3]


def table(path):
    return DBF(path, encoding="cp866", char_decode_errors="replace", ignore_missing_memofile=True)


def main(accounting, store, balance_kind, sheet_name, out, existing=None):
    month = datetime.date.today().strftime("%m%y")
    ck = os.path.join(accounting, "dbf_ck")
    s = os.path.join(accounting, "dbf_s")
    units = {r["NN"]: r["ED"] for r in table(os.path.join(ck, "ck_nspr.dbf"))}
    groups = {r["NG"]: r["NAME_G"] for r in table(os.path.join(s, "mc_gr.dbf"))}
    subgroups = {(r["NG"], r["NPG"]): r["NAME_PG"] for r in table(os.path.join(s, "mc_pgr.dbf"))}
    rows = []
    for r in table(os.path.join(ck, "ost_" + month + ".dbf")):
        if r["NP"] != store or r["NN_NSPR"] not in units:
            continue
        rows.append(r)
    rows.sort(key=lambda r: (r["NG"], r["NPG"], r["NAME"]))

    book = openpyxl.load_workbook(existing) if existing else openpyxl.Workbook()
    if existing:
        sheet = book.create_sheet(sheet_name, 0)
    else:
        sheet = book.active
        sheet.title = sheet_name
    for column, width in zip("ABCD", (1.5, 1.5, 41, 22)):
        sheet.column_dimensions[column].width = width
    sheet["C1"] = "Наименование"
    sheet["D1"] = "Текущее кол-во" if balance_kind == 1 else "Свободный остаток"
    for column in "ABCD":
        cell = sheet[column + "1"]
        cell.fill, cell.font, cell.alignment = DARK, CAPTION_FONT, CENTRE

    row = 2

    def band(first):
        for column in range(first, 5):
            cell = sheet.cell(row, column)
            cell.fill, cell.font = DARK, BAND_FONT

    def header(column, name):
        nonlocal row
        sheet.cell(row, column, name)
        band(column)
        row += 1

    def total(column, caption, value):
        nonlocal row
        sheet.cell(row, column, caption)
        sheet.cell(row, 4, value)
        band(column)
        row += 1

    def name_of(r):
        return (groups.get(r["NG"], "<Группа не определена>")[:48],
                subgroups.get((r["NG"], r["NPG"]), "<Подгруппа не определена>")[:48])

    group, subgroup = name_of(rows[0]) if rows else ("", "")
    header(1, group)
    header(2, subgroup)
    subgroup_sum = group_sum = 0.0
    subgroup_items = group_items = 0
    shaded = False

    def close_subgroup():
        nonlocal subgroup_sum, group_sum, subgroup_items
        if subgroup_items:
            total(2, 'Итого по подгруппе: "%s"' % subgroup, subgroup_sum)
            group_sum += subgroup_sum
            subgroup_sum, subgroup_items = 0.0, 0

    def close_group():
        nonlocal group_sum, group_items
        if group_items:
            total(1, 'Итого по группе: "%s"' % group, group_sum)
            group_sum, group_items = 0.0, 0

    for r in rows:
        g, sg = name_of(r)
        if g != group:
            close_subgroup()
            close_group()
            group = g
            header(1, group)
            shaded = False
        if sg != subgroup:
            close_subgroup()
            subgroup = sg
            header(2, subgroup)
            shaded = False
        quantity = (r["KOLVS"] or 0) + (r["KOLPRIH"] or 0) - (r["KOLRASH"] or 0)
        value = quantity if balance_kind == 1 else quantity - (r["KOLSH"] or 0)
        subgroup_sum += value
        subgroup_items += 1
        group_items += 1
        sheet.cell(row, 3, r["NAME"])
        sheet.cell(row, 4, three_decimals(value))
        if shaded:
            sheet.cell(row, 3).fill = LIGHT
            sheet.cell(row, 4).fill = LIGHT
        shaded = not shaded
        row += 1
    close_subgroup()
    close_group()
    for r in range(2, row):
        sheet.cell(r, 4).number_format = "0.000"
    book.save(out)
    print(row - 1)


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5],
         sys.argv[6] if len(sys.argv) > 6 else None)

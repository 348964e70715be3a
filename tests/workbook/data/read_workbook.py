"""Prints what openpyxl reads from a workbook, as JSON: sheet order, active sheet, the
selected sheets, defined names, and per sheet its column widths and every cell's value
and format."""
import json
import sys

import openpyxl


def color(c):
    if c is None or c.type != "rgb":
        return None
    return c.rgb


def cell_info(cell):
    info = {"value": cell.value, "type": cell.data_type}
    if cell.has_style:
        f = cell.font
        info["font"] = {"name": f.name, "size": f.sz, "bold": bool(f.b), "color": color(f.color)}
        fill = cell.fill
        info["fill"] = color(fill.fgColor) if fill.fill_type == "solid" else None
        info["align"] = cell.alignment.horizontal
        info["numfmt"] = cell.number_format
    return info


def main(path):
    book = openpyxl.load_workbook(path)
    out = {
        "sheets": book.sheetnames,
        "active": book.active.title,
        "selected": [ws.title for ws in book.worksheets if ws.sheet_view.tabSelected],
        # A name local to a sheet is keyed "name@sheet", so a moved scope shows.
        "names": {d.name + ("@" + book.worksheets[d.localSheetId].title if d.localSheetId is not None else ""):
                  d.attr_text for d in book.defined_names.definedName},
        "data": {},
    }
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is not None or cell.has_style:
                    cells[cell.coordinate] = cell_info(cell)
        widths = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
        out["data"][ws.title] = {"cells": cells, "widths": widths, "max_row": ws.max_row,
                                 "print_area": ws.print_area}
    json.dump(out, sys.stdout, ensure_ascii=False)


main(sys.argv[1])

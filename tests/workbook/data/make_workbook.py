"""Makes the workbook a user might already have: several sheets, styles, a formula,
a global and a sheet-local defined name, the second sheet active and selected, as a
spreadsheet program saves it."""
import sys

import openpyxl
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName

book = openpyxl.Workbook()
first = book.active
first.title = "01.03.2026"
first["A1"] = "Итог"
first["A1"].font = Font(name="Times New Roman", size=14, bold=True, color="FF00FF00")
first["A2"] = 2.5
first["A3"] = 4
first["A4"] = "=SUM(A2:A3)"
first["B1"].fill = PatternFill("solid", fgColor="FFFFFF00")
first["B2"].number_format = "0.0%"
first.column_dimensions["A"].width = 33
second = book.create_sheet("02.03.2026")
second["C3"] = "второй"
book.create_sheet("Заметки")["A1"] = "x"
book.defined_names.append(DefinedName("Total", attr_text="'01.03.2026'!$A$4"))
book.defined_names.append(DefinedName("Local", localSheetId=1, attr_text="'02.03.2026'!$C$3"))
second.print_area = "A1:C3"
book.active = 1
second.sheet_view.tabSelected = True
book.save(sys.argv[1])

"""Prints what xlrd reads from a workbook as JSON, for the writer's tests.

    /usr/bin/python3 xlsdump.py BOOK.xls

Output: {"user_name", "xfs": [[font weight, italic, fill pattern, [r, g, b] or null]],
"sheets": [{"name", "cells": [[row, col, type, value, xf]] (text and number cells),
"blanks": count, "merged": [[first row, last row, first col, last col]]}]}.
"""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
xfs = []
for xf in book.xf_list:
    font = book.font_list[xf.font_index]
    pattern = xf.background.fill_pattern
    rgb = book.colour_map.get(xf.background.pattern_colour_index)
    xfs.append([font.weight, bool(font.italic), pattern, list(rgb) if rgb else None])

sheets = []
for sheet in book.sheets():
    cells, blanks = [], 0
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                cells.append([r, c, cell.ctype, cell.value, cell.xf_index])
            elif cell.ctype == xlrd.XL_CELL_BLANK:
                blanks += 1
    merged = [[rlo, rhi - 1, clo, chi - 1] for rlo, rhi, clo, chi in sheet.merged_cells]
    sheets.append({"name": sheet.name, "cells": cells, "blanks": blanks, "merged": merged})

json.dump({"user_name": book.user_name, "xfs": xfs, "sheets": sheets}, sys.stdout)

"""Prints what xlrd reads from an exported report as JSON, for the export
filter's tests.

    /usr/bin/python3 xlsexportdump.py BOOK.xls

Output: {"sheets": [{"name", "nrows", "ncols",
  "cells": [[row, col, "n" (number) or "t" (text), value, format, xf]] for every
           cell that is not blank and not a single space,
  "spaces": number of cells holding a single space,
  "merged": [[first row, last row, first col, last col]],
  "heights": {row: points} for rows with their own height,
  "widths": {col: 1/256 characters} for columns with their own width}],
 "xfs": [{"font", "size", "bold", "italic", "color", "halign", "valign", "rotation",
          "wrap", "borders": [left, right, top, bottom line styles], "fill", "fill_rgb"}]}
"""
import json
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)


def rgb(index):
    colour = book.colour_map.get(index)
    return list(colour) if colour else None


xfs = []
for xf in book.xf_list:
    font = book.font_list[xf.font_index]
    a, b, f = xf.alignment, xf.border, xf.background
    xfs.append({
        "font": font.name, "size": font.height / 20, "bold": font.weight >= 700,
        "italic": bool(font.italic), "color": rgb(font.colour_index),
        "halign": a.hor_align, "valign": a.vert_align, "rotation": a.rotation,
        "wrap": a.text_wrapped,
        "borders": [b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style],
        "fill": f.fill_pattern, "fill_rgb": rgb(f.pattern_colour_index),
    })

sheets = []
for sheet in book.sheets():
    cells, spaces = [], 0
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT and cell.value == " ":
                spaces += 1
            elif cell.ctype in (xlrd.XL_CELL_TEXT, xlrd.XL_CELL_NUMBER):
                fmt = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
                kind = "n" if cell.ctype == xlrd.XL_CELL_NUMBER else "t"
                cells.append([r, c, kind, cell.value, fmt, cell.xf_index])
    heights = {r: info.height // 20 if info.height % 20 == 0 else info.height / 20
               for r, info in sheet.rowinfo_map.items() if info.height_mismatch}
    widths = {c: info.width for c, info in sheet.colinfo_map.items()}
    merged = [[rlo, rhi - 1, clo, chi - 1] for rlo, rhi, clo, chi in sheet.merged_cells]
    sheets.append({"name": sheet.name, "nrows": sheet.nrows, "ncols": sheet.ncols, "cells": cells,
                   "spaces": spaces, "merged": merged, "heights": heights, "widths": widths})

json.dump({"sheets": sheets, "xfs": xfs}, sys.stdout, ensure_ascii=False)

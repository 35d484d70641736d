// The cube window's exports: the pivot grid with the cube's name, title
// lines and footer line into a classic Excel workbook (.xls) or an HTML
// page.
//
// The workbook is laid out as a spreadsheet program driven cell by cell
// would leave it: heading cells, then the grid's export structure from the
// given start cell, with fonts, fills, borders, number formats, merges,
// alignments and fitted column widths. Coordinates here are 1-based (row 1,
// column 1 is the sheet's first cell).
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

namespace tamsel::reports::xls {
class TXLSWorksheet;
}

namespace tamsel::olap {

class TCustomHierCubeGrid;
class TLabelNode;

// The most columns and rows the sheet may take, counted from the start
// cell (the limits of the classic format, less the heading rows).
constexpr int kExcelMaxCols = 251;
constexpr int kExcelMaxRows = 65531;

// Writes the grid's export structure into the sheet from (startRow,
// startCol), raising the grid's data-cell and label-cell export events for
// each such cell (what they change is written). False, after an error box,
// when the structure does not fit (then nothing is written); true when
// written or when there is nothing to write.
bool WriteGridToSheet(TCustomHierCubeGrid& grid, reports::xls::TXLSWorksheet& sheet, int startCol, int startRow);

// Opens an exported file for the user (the desktop's opener; a box says when
// it cannot: data/desktopopen.h); replaceable (tests record it).
std::function<void(const QString& path)>& OpenExportedFile();

}  // namespace tamsel::olap

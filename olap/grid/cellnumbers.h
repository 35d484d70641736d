// The text a data cell of the pivot grid shows for its value: the number
// format of the cell's sub-function (a FORMATFLOAT pattern: "0.00",
// "#,##0", ...) in the system's number settings, the default QLocale's
// decimal and group separators. The grid, its HTML table and the cube
// window's Excel sheet all write a value this way, so an export shows what
// the grid shows; the reports' own settings do not apply to cubes.
#pragma once

#include <QString>

namespace tamsel::olap {

QString CellValueText(const QString& formatString, double value);

} // namespace tamsel::olap

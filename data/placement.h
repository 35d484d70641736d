// Window placement, grid column widths and per-window values.
//
// Values live in the local ini file (LocalIni), one section per window named
// after the window's object name (trimmed), and most keys carry the screen
// resolution ("1024x768"), so a window placed on one monitor set-up keeps
// another placement on another:
//
//   <WxH>                     top,left,width,height,state (1 normal, 2 min, 3 max)
//   WStyle<WxH>               1 when the window stays on top
//   <grid>_<field><WxH>       a column's width
//   <key>[<WxH>]              a window's own value
//
// Every access reads or writes the file key by key, so the values of
// several windows never overwrite one another. A stored value that cannot be
// read is ignored: the window opens centred, the column keeps its width.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/widgets/gridsort.h"

class QWidget;
class QTableView;

namespace tamsel::data {

QString ScreenSizeSuffix();
// Overrides the screen size that placement uses (an invalid size: the real
// primary screen again). Tests place windows at several resolutions.
void SetScreenSizeOverride(QSize size);
QSize PlacementScreenSize();

QString FormatPlacement(int top, int left, int width, int height, int windowState);

void SaveWindowPlacement(const QWidget* form);
void RestoreWindowPlacement(QWidget* form);
void RestoreFormPlacement(QWidget* form);
void SaveFormPlacement(const QWidget* form);

QString ReadFormValue(const QWidget* form, const QString& key, const QString& def, bool withSuffix);
void WriteFormValue(const QWidget* form, const QString& key, const QString& value, bool withSuffix);

// Column widths keyed by grid name + "_" + field name. The field name of a
// column is the model's horizontal header data for FieldNameRole, else its
// display text.
constexpr int FieldNameRole = widgets::FieldNameRole;
void LoadGridColumnWidths(const QWidget* form, QTableView* grid);
void SaveGridColumnWidths(const QWidget* form, const QTableView* grid);

void CenterForm(QWidget* form);

} // namespace tamsel::data

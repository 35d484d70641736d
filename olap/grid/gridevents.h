// The settings and events the pivot grid control hands to its drawing
// grid: options, colour schema, the drawing, export and mouse events.
#pragma once

#include "olap/engine/colorschema.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>

class QWidget;

namespace tamsel::olap {

class TLabelNode;
struct TExportNode;

// Options of the drawing grid (a set: or-ed flags).
enum THierCubeGridOption : int {
    hgRangeSelect = 1,     // a range of data cells can be selected
    hgColSizing = 2,       // column edges can be dragged in the header area
    hgThumbTracking = 4,   // the view follows the scroll bar thumb while it moves
};
using THierCubeGridOptions = int;
constexpr THierCubeGridOptions kAllGridOptions = hgRangeSelect | hgColSizing | hgThumbTracking;


// What the drawing grid tells a data cell's drawing event.
struct TGridDrawState {
    bool Selected = false;
    bool Focused = false;
};

// Sender of every event is the widget that raises it. In the drawing
// events color is the cell's background and fontColor its text colour.
using TDrawDataCellEvent = std::function<void(QWidget* sender, int col, int row, QString& value, QFont& font,
                                              QColor& color, QColor& fontColor, const TGridDrawState& state)>;
using TDrawLabelCellEvent = std::function<void(QWidget* sender, QString& value, QFont& font, QColor& color,
                                               QColor& fontColor, TLabelNode* labelNode)>;
using TDrawCaptionCellEvent = std::function<void(QWidget* sender, QString& value, QFont& font, QColor& color,
                                                 bool canBeExpanded, bool canBeCollapsed)>;
// In the export events color is the cell's background and fontColor its
// text colour; the Excel export raises them for every data and label cell
// (col and row of a data cell in data coordinates).
using TExportDataCellEvent = std::function<void(QWidget* sender, int col, int row, QString& value, QFont& font,
                                                QColor& color, QColor& fontColor, bool& drawBorders)>;
using TExportLabelCellEvent = std::function<void(QWidget* sender, QString& value, QFont& font, QColor& color,
                                                 QColor& fontColor, bool& drawBorders, TLabelNode* labelNode)>;
using TExportHTMLCellEvent = std::function<void(QWidget* sender, QString& value, TExportNode* exportNode,
                                                QString& additionalTDTags, QString& beginTags, QString& endTags)>;
using TInternalGridMouseEvent =
    std::function<void(QWidget* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TInternalGridMouseMoveEvent = std::function<void(QWidget* sender, Qt::KeyboardModifiers shift, int x, int y)>;

}  // namespace tamsel::olap

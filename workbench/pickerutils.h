// Helpers shared by the database pickers of the parameter dialog: the text
// of a chosen value and the placement of a picker window below the control
// that opens it.
#pragma once

#include <QString>
#include <QVariant>

class QWidget;

namespace tamsel::workbench {

// Null gives the empty text, anything else its text as the datasets show it
// (Booleans "True" and "False").
QString VarToStrOrEmpty(const QVariant& value);

// Puts form just below control (its left edge at the control's left edge),
// then pulls it back inside the screen with 20 pixels to spare at the right
// and at the bottom. Nothing happens when the control is not inside a window.
void PlaceBelowControl(QWidget* form, const QWidget* control);

// The comma text of a list (an item that is empty or holds a blank, a comma
// or a quote is quoted, the quote doubled), and the list of such a text.
QString CommaTextOf(const QStringList& items);
QStringList ItemsOfCommaText(const QString& text);

// Values of the by-name properties of the panels and the frame: integers,
// Booleans and texts from whatever Variant the caller gives (a script gives
// texts). A value that does not convert raises ("'x' не является целым
// числом").
int PropInteger(const QVariant& value);
bool PropBoolean(const QVariant& value);
// The upper-cased, trimmed form in which property names are compared.
QString PropName(const QString& name);

} // namespace tamsel::workbench

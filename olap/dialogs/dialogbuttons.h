// The bottom row of the cube dialogs: a default button that accepts (or
// runs its own slot) and a button that cancels, right-aligned.
#pragma once

#include <QString>
#include <utility>

class QBoxLayout;
class QDialog;
class QPushButton;

namespace tamsel::olap {

// Adds the row to layout; the first button is the default one. Without a
// slot of its own the first button accepts the dialog, the second rejects it.
std::pair<QPushButton*, QPushButton*> AddDialogButtons(QDialog* dialog, QBoxLayout* layout, const QString& okText,
                                                       const char* okName, const QString& cancelText,
                                                       const char* cancelName, bool okAccepts = true);

}  // namespace tamsel::olap

// The editor control as the text windows use it: UTF-8 text, the editors'
// font, and the window's own keys taken back from the control's built-in
// key bindings (Esc, for one, closes the window instead of cancelling a
// call tip).
#pragma once

#include <QList>

class QAction;
class QWidget;
class QsciScintilla;

namespace tamsel::workbench {

QsciScintilla* NewEditorControl(QWidget* parent, const char* objectName);
// Drops the control's bindings of the actions' shortcuts, so the window's
// actions receive those keys while the control has the focus.
void ReleaseEditorKeys(QsciScintilla* editor, const QList<QAction*>& actions);

} // namespace tamsel::workbench

/*
 * Makes the editor control the text windows use and frees the keys that the window's actions need.
 * It does this by unbinding the control's own commands that use those keys.
 */
#include "workbench/editorcontrol.h"

#include "workbench/highlighters.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QAction>

namespace tamsel::workbench {

QsciScintilla* NewEditorControl(QWidget* parent, const char* objectName) {
    auto* editor = new QsciScintilla(parent);
    editor->setObjectName(QLatin1String(objectName));
    editor->setUtf8(true);
    editor->setFont(EditorFont());
    // Margin 1 gets zero width, which hides it.
    editor->setMarginWidth(1, 0);
    // The horizontal scroll bar follows the longest line shown.
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    editor->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
    return editor;
}

void ReleaseEditorKeys(QsciScintilla* editor, const QList<QAction*>& actions) {
    // Esc is always freed, even when no action uses it as a shortcut.
    QList<int> keys{Qt::Key_Escape};
    for (const QAction* action : actions)
        for (const QKeySequence& sequence : action->shortcuts())
            if (sequence.count() == 1)
                keys << sequence[0].toCombined();
    for (QsciCommand* command : editor->standardCommands()->commands()) {
        // Key 0 unbinds a command. The primary and alternate keys are checked separately, so
        // either one can be freed alone.
        if (keys.contains(command->key()))
            command->setKey(0);
        if (keys.contains(command->alternateKey()))
            command->setAlternateKey(0);
    }
}

} // namespace tamsel::workbench

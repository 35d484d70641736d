#include "workbench/commandkeys.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qsciscintilla.h>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace tamsel::workbench {

namespace {

// The key with its modifiers, a key of the numeric keypad as the same key
// elsewhere (as shortcuts compare them).
int CombinedKey(const QKeyEvent& key) {
    return key.keyCombination().toCombined() & ~int(Qt::KeypadModifier);
}

// A control the user types text into.
bool IsTextControl(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QsciScintillaBase*>(widget);
}

// The editor control keeps the keys its own commands are bound to.
bool EditorCommandKey(const QWidget* widget, int key) {
    const auto* editor = qobject_cast<const QsciScintilla*>(widget);
    return editor && const_cast<QsciScintilla*>(editor)->standardCommands()->boundTo(key);
}

} // namespace

bool IsHeldCharacterKey(const QKeyEvent& key) {
    if (!(key.modifiers() & (Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.front().isPrint();
}

TCommandKeys::TCommandKeys(QWidget* mainWindow, const QList<QAction*>& commands)
    : QObject(mainWindow), main_(mainWindow) {
    for (QAction* a : commands)
        commands_ << a;
    qApp->installEventFilter(this);
}

bool TCommandKeys::eventFilter(QObject* watched, QEvent* event) {
    // The shortcuts of the active window have had their turn: a key press
    // reaches a widget only when none of them took it.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (RunMainCommand(widget, key))
        return true;
    // Swallowed: the character of a command key (or of what looks like one)
    // never lands in a text.
    return IsTextControl(widget) && IsHeldCharacterKey(key) && !EditorCommandKey(widget, CombinedKey(key));
}

bool TCommandKeys::RunMainCommand(QWidget* target, const QKeyEvent& key) {
    if (!main_ || !main_->isEnabled() || QApplication::activeModalWidget())
        return false;
    QWidget* window = target->window();
    if (window == main_ || window->windowType() == Qt::Popup)
        return false;
    const int pressed = CombinedKey(key);
    if (EditorCommandKey(target, pressed))
        return false;
    for (const QPointer<QAction>& command : commands_) {
        if (!command || !command->isEnabled())
            continue;
        for (const QKeySequence& sequence : command->shortcuts()) {
            if (sequence.count() == 1 && sequence[0].toCombined() == pressed) {
                command->trigger();
                return true;
            }
        }
    }
    return false;
}

} // namespace tamsel::workbench

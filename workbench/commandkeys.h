// Command keys across the program's windows.
//
// The main window's commands that are not about its trees (log in or out,
// exit, the window list, the main window, the message window, the tracer,
// the object viewer, the script search, a new SQL runner, and the stop of a
// running script) answer their keys in every window the program shows on
// its own, as they do in the main window: a key that neither the active
// window's own commands nor its focused control take runs the main window's
// command of that key. A modal dialog keeps its keys to itself (the main
// window waits behind it), and so does an open menu.
//
// A key held with Alt or the Meta key never types its character into a
// text (a script, an SQL or ini text, an edit, a memo): in a text a key that
// is no command does nothing, so no command key can change a text.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QKeyEvent;
class QWidget;

namespace tamsel::workbench {

class TCommandKeys : public QObject {
    Q_OBJECT
public:
    // Watches every key of the application from now on, until destroyed.
    // commands: the main window's actions that other windows reach.
    TCommandKeys(QWidget* mainWindow, const QList<QAction*>& commands);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool RunMainCommand(QWidget* target, const QKeyEvent& key);

    QPointer<QWidget> main_;
    QList<QPointer<QAction>> commands_;
};

// True for a key held with Alt or Meta that carries a character: in a
// text control it would type that character.
bool IsHeldCharacterKey(const QKeyEvent& key);

} // namespace tamsel::workbench

// The window list: every non-modal window registers itself here, newest
// first, and the list window "Список окон" brings a window to the front or
// closes it.
//
// Entries remember a window by its object name, never by a pointer, so a
// window that has closed and freed itself is simply not found again. The
// list keeps at most MaxWindows entries: registering one more frees the
// oldest windows. A window with unsaved changes (Qt's windowModified flag,
// or a text editor reporting IsModified) is never freed that way; trimming
// passes over it to the next older entry.
#pragma once

#include <QList>
#include <QListWidget>
#include <QMainWindow>
#include <QString>

class QAction;
class QLabel;

namespace tamsel::data {

// What the window list and OpenTextEditor need of a stored-text editor
// (the workbench's script editor implements it).
class TTextEditorWindow {
public:
    virtual ~TTextEditorWindow() = default;
    virtual QWidget* EditorWidget() = 0;
    virtual void SetUp(const QString& textColumn, int textKind, const QString& keyColumn,
                       const QString& table, const QString& kindText) = 0;
    virtual void SetScriptName(const QString& name) = 0;
    virtual void SetRecordId(int id) = 0;
    virtual void SetDescr(const QString& descr) = 0;
    virtual void SetWindowListKind(int kind) = 0;
    // Loads the row; false (after telling the user) when it is not there.
    virtual bool LoadFromDB() = 0;
    virtual QString ScriptName() const = 0;
    virtual int TextKind() const = 0;
    virtual bool IsModified() const = 0;
    virtual void Save() = 0;
};

// The editor behind a window, when it is one.
TTextEditorWindow* AsTextEditor(QWidget* window);
// True when closing the window would lose changes.
bool HasUnsavedChanges(QWidget* window);

// A top-level window by object name; null when there is none.
QWidget* FindWindowByName(const QString& name);
// Shows the window, raises it and, when it can take the focus, puts the
// focus where the user left it in that window; a window never focused yet
// gets it where its constructor put it (where the user types or moves
// first), else in its focus proxy or its first control that takes the focus.
void BringWindowToFront(QWidget* window);
// Hides the window, forgets its name and deletes it once control returns to
// the event loop, so no code still running inside it is cut off.
void FreeWindow(QWidget* window);

struct TMxWindowRec {
    QString Name;
    QString Caption;
    bool FreeWithList = false;
    QAction* Action = nullptr; // executed instead of showing the window
};

class TMxWindowsList : public QListWidget {
    Q_OBJECT
public:
    explicit TMxWindowsList(QWidget* parent = nullptr);

    int MaxWindows() const { return MaxCount; }
    void SetMaxWindows(int max);
    bool DelVisible() const { return DeleteVisible; }
    void SetDelVisible(bool on);

    void AddWindow(QWidget* form, const QString& text, bool freeWithList, QAction* action);
    bool RemoveWindow(int index, bool freeWindow, bool forced);
    void TrimToMax();
    void RemoveFlagged();
    int IndexOfText(const QString& text) const;
    QWidget* WindowAt(int index) const;
    void ShowSelected();
    void DeleteSelected();
    void SelectFirst();
    void SelectPrior();
    void SelectNext();
    void SelectLast();

    int Count() const { return int(Records.size()); }
    const TMxWindowRec& Record(int index) const { return Records.at(index); }

private:
    QList<TMxWindowRec> Records;
    int MaxCount = 0;
    bool DeleteVisible = false;
};

// Process-wide switch of a series of closings through DelWindow: DelWindow
// turns it off when the user cancels the saving question.
bool& ContinueClosing();

class TWindowsListFm : public QMainWindow {
    Q_OBJECT
public:
    explicit TWindowsListFm(QWidget* parent = nullptr);
    ~TWindowsListFm() override;

    // Script editors are listed by script name (" :SQL", " :INI" added for
    // kinds 1 and 2; other kinds are not listed), every other window by caption.
    void RegisterWindow(QWidget* form);
    void DelWindowExecute();

    // The end of a session (logout, the program's end) in two steps, so
    // that Cancel costs nothing. ConfirmCloseAll asks about every editor
    // with unsaved changes, newest first, each brought to the front, with
    // "<name> Сохранить изменения?"; only once every question has had its
    // answer are the editors answered "Да" saved. It answers false at the
    // first "Отмена" (nothing saved, every window and text as it was, no
    // further question) and when a save failed (that editor keeps its text
    // and mark). CloseAll then frees every window of the list unasked.
    bool ConfirmCloseAll();
    void CloseAll();

    TMxWindowsList* List() const { return WindowsList; }

    QAction *First, *Prior, *Next, *Last, *SelectWindow, *DelWindow, *ShowOnTop,
        *ShowMainWindow, *ExitA;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateActions();
    TMxWindowsList* WindowsList;
};

// The list window created at start-up; null before and after.
TWindowsListFm* WindowsListFm();

} // namespace tamsel::data

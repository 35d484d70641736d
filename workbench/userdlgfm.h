// TUserDlgFm: the run-time parameter dialog that scripts build, show and
// read through the ENTERDLG unit (the dialog implements host::TEnterDlg and
// installs itself as the unit's dialog while it exists).
//
// One instance lives for the whole program (created at start-up). EnterInit
// empties it and remembers the calling engine; each Add appends an item row
// to the scroll box: a caption label at left 10 wrapped within 100 pixels,
// the control at left 120, the control centred on the label, the next row
// starting below the taller of the two plus 10. Start sizes the window from
// the widest row and the rows' height (clamped to the screen), centres it
// and runs it modally.
//
// Close protocol: every attempt to close (OK, Cancel, Esc, the close box,
// EnterClose) sets CanClose, turns a pending EnterClose result into the
// modal result, sets IsOk from it, runs the close procedure (which may veto
// with EnterSetCanClose(False) or change IsOk), and closes with OK exactly
// when IsOk is still true, unless vetoed.
//
// Script procedures (change, close, button) run in the engine of the last
// EnterInit through a reference that lets go when that engine's run ends, so
// nothing calls into a reset or freed engine. Once a procedure leaves an
// error in the engine, no further procedure runs (a later call would wipe
// the error) and a shown dialog closes with Cancel, so the script stops with
// that error.
//
// An unattended dialog (command-line runs, the headless script runner)
// builds, fills, reads and stores values as usual, but Start answers Cancel
// at once and prints what the dialog would have asked on standard error.
#pragma once

#include "script/engine/engine.h"
#include "script/host/engineref.h"
#include "script/host/lib_enterdlg.h"
#include "workbench/enteritem.h"

#include <QDialog>
#include <QPointer>
#include <memory>
#include <vector>

class QFrame;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolBar;

namespace tamsel::workbench {

class TUserDlgFm : public QDialog, public host::TEnterDlg {
    Q_OBJECT
public:
    explicit TUserDlgFm(QWidget* parent = nullptr);
    ~TUserDlgFm() override;

    // The live dialog (the most recent one created), or nullptr.
    static TUserDlgFm* Instance();

    bool Unattended() const { return unattended_; }
    void SetUnattended(bool on) { unattended_ = on; }

    QFrame* Panel1;
    QFrame* Panel2;
    QPushButton* OkBt;
    QPushButton* CancelBt;
    QScrollArea* ScrollBox1;
    QWidget* ScrollContent; // the scroll box's contents: the items' parent
    QList<QAction*> ActionList1;

    // Layout state (rows placed so far).
    int NextTop() const { return nextTop_; }
    int MaxRight() const { return maxRight_; }
    int CloseResult() const { return closeResult_; }
    const TMxEnter* Item(int index) const;
    QToolBar* DlgToolBar() const { return toolBar_; }
    QMenu* DlgPopupMenu() const { return popupMenu_; }
    // The window size Start computed last (frame included).
    QSize StartSize() const { return startSize_; }
    // The engine whose procedures run, while it lives; nullptr otherwise.
    engine::TScriptEngine* Script() const { return script_.Get(); }

    // host::TEnterDlg
    void Init(engine::TScriptEngine* engine) override;
    int AddString(const QString& name, int width, const QString& caption, const QString& mask) override;
    int AddDate(const QString& name, int width, const QString& caption) override;
    int AddNum(const QString& name, int width, const QString& caption, int maxValue, int decimals) override;
    int AddList(const QString& name, int width, const QString& caption, const QString& commaList) override;
    int AddBoolean(const QString& name, const QString& caption) override;
    int AddLabel(const QString& name, int width, const QString& caption, int fontSize, const QString& color,
                 bool bold) override;
    int AddLabel2(const QString& name, int width, const QString& caption, const QString& valueText, int fontSize,
                  const QString& color, bool bold) override;
    int AddButton(const QString& name, int width, const QString& labelText, const QString& buttonCaption,
                  const QString& procName) override;
    int AddPicker(int kind, const QString& name, int width, int height, const QString& caption) override;
    int CreateObj(const QString& name, int objectType) override;
    void SetSQLProp(int index, int connection, const QString& sqlText, const QString& nameField,
                    const QString& idField) override;
    void SetGridColumns(int index, const QString& definition) override;
    void SetGridFilters(int index, const QString& definition) override;
    void SetFilterName(int index, int number) override;

    bool Start(int focusIndex) override;
    void Close(bool ok) override;
    void SetBtCaption(bool ok, const QString& caption) override;
    void SetCaption(const QString& caption) override;
    void SetIsToolBar(bool on) override;

    int ChangedIndex() const override { return changedIndex_; }
    QString OnChangeProcName() const override { return onChangeProcName_; }
    void SetOnChangeProcName(const QString& name) override { onChangeProcName_ = name; }
    QString OnCloseProcName() const override { return onCloseProcName_; }
    void SetOnCloseProcName(const QString& name) override { onCloseProcName_ = name; }
    bool CanClose() const override { return canClose_; }
    void SetCanClose(bool value) override { canClose_ = value; }
    bool IsOk() const override { return isOk_; }
    void SetIsOk(bool value) override { isOk_ = value; }

    QString GetValue(int index) const override;
    void SetValue(int index, const QString& text) override;
    QString GetNameText(int index) const override;
    void SetNameText(int index, const QString& text) override;
    int GetListIndex(int index) const override;
    void SetListIndex(int index, int value) override;
    bool GetBooleanValue(int index) const override;
    void SetBooleanValue(int index, bool value) override;
    void ClearValue(int index) override;
    bool GetReadOnly(int index) const override;
    void SetReadOnly(int index, bool value) override;
    void HideObj(int index) override;
    void ShowObj(int index) override;
    QString GetCaption(int index) const override;
    int GetCount() const override { return int(items_.size()); }
    int FindObj(const QString& name) const override;
    QString GetPropList(int index) const override;
    QString GetProp(int index, const QString& propName) const override;
    void SetProp(int index, const QString& propName, const QString& value) override;
    void WriteIni(const QString& sectionName) override;
    void ReadIni(const QString& sectionName) override;

    // Every attempt to close ends here (accept, reject, the buttons, Esc and
    // the close box through reject, EnterClose).
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OkBtClick();
    // False, after a box that says why and with the focus on the control,
    // when a control holds typing it cannot take as its value.
    bool TypingTaken();
    void CancelBtClick();
    void Edit1Change(QObject* sender);
    void Button1Click(QObject* sender);
    // Runs a script procedure of the remembered engine; false when none ran.
    bool RunProcedure(const QString& name);

    TMxEnter* ItemAt(int index) const; // nullptr outside the list
    TMxEnter* ItemOrFail(int index) const;
    // Fails when the name is no valid component name or is taken.
    void CheckName(const QString& name, bool onDialog) const;
    QLabel* NewCaptionLabel(const QString& caption);
    // Appends the item, places it on its row and wires its events.
    int Append(std::unique_ptr<TMxEnter> item);
    void UpdateContentSize();

    std::vector<std::unique_ptr<TMxEnter>> items_;
    host::TEngineRef script_;
    int closeResult_ = -1;
    // The control that had the focus when the dialog last closed: a start
    // on a label (which takes none) gives it the focus again.
    QPointer<QWidget> lastFocus_;
    int nextTop_ = 10;
    int maxRight_ = 0;
    bool isToolBar_ = false;
    QToolBar* toolBar_ = nullptr;
    QMenu* popupMenu_ = nullptr;
    bool canClose_ = true;
    bool isOk_ = false;
    int changedIndex_ = -1;
    QString onChangeProcName_ = QStringLiteral("EnterOnChange");
    QString onCloseProcName_ = QStringLiteral("EnterOnClose");
    bool unattended_ = false;
    bool inModal_ = false;
    QWidget* startFocus_ = nullptr;
    bool clearStartFocus_ = false;
    QSize startSize_;
    host::TEnterDlg* previousDialog_ = nullptr;
    TUserDlgFm* previousInstance_ = nullptr;
};

} // namespace tamsel::workbench

// The ENTERDLG unit: scripts build, show and read the run-time parameter
// dialog through it.
//
// The dialog is a window of the workbench, which lies above the script host;
// so the unit's dispatcher reads the arguments and calls the operations of
// TEnterDlg, which the workbench's dialog implements and installs at
// start-up. Until a dialog is installed every routine ends the script with
// the run-time error "ENTERDLG.<NAME> is not available yet". An operation
// reports a failure by throwing; the dispatcher turns it into the run-time
// error 0x8009 with the exception's message.
//
// Items are addressed by their index (the order of creation); the operations
// ignore an index outside the list unless their comment says otherwise.
#pragma once

#include "script/host/libsupport.h"

#include <QString>

namespace tamsel::host {

class TEnterDlg {
public:
    virtual ~TEnterDlg() = default;

    // Empties the dialog and remembers the engine whose procedures the
    // change, close and button events run.
    virtual void Init(TScriptEngine* engine) = 0;

    // Each Add answers the new item's index.
    virtual int AddString(const QString& name, int width, const QString& caption, const QString& mask) = 0;
    virtual int AddDate(const QString& name, int width, const QString& caption) = 0;
    virtual int AddNum(const QString& name, int width, const QString& caption, int maxValue, int decimals) = 0;
    virtual int AddList(const QString& name, int width, const QString& caption, const QString& commaList) = 0;
    virtual int AddBoolean(const QString& name, const QString& caption) = 0;
    virtual int AddLabel(const QString& name, int width, const QString& caption, int fontSize, const QString& color,
                         bool bold) = 0;
    virtual int AddLabel2(const QString& name, int width, const QString& caption, const QString& valueText,
                          int fontSize, const QString& color, bool bold) = 0;
    virtual int AddButton(const QString& name, int width, const QString& labelText, const QString& buttonCaption,
                          const QString& procName) = 0;
    // The database pickers, kinds 7 to 11 (height: kind 11 only).
    virtual int AddPicker(int kind, const QString& name, int width, int height, const QString& caption) = 0;
    virtual int CreateObj(const QString& name, int objectType) = 0;

    virtual void SetSQLProp(int index, int connection, const QString& sqlText, const QString& nameField,
                            const QString& idField) = 0;
    virtual void SetGridColumns(int index, const QString& definition) = 0;
    virtual void SetGridFilters(int index, const QString& definition) = 0;
    virtual void SetFilterName(int index, int number) = 0;

    // Shows the dialog modally; true when it closed with OK.
    virtual bool Start(int focusIndex) = 0;
    // Asks the dialog to close with OK or Cancel (runs the close protocol).
    virtual void Close(bool ok) = 0;
    virtual void SetBtCaption(bool ok, const QString& caption) = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void SetIsToolBar(bool on) = 0;

    virtual int ChangedIndex() const = 0;
    virtual QString OnChangeProcName() const = 0;
    virtual void SetOnChangeProcName(const QString& name) = 0;
    virtual QString OnCloseProcName() const = 0;
    virtual void SetOnCloseProcName(const QString& name) = 0;
    virtual bool CanClose() const = 0;
    virtual void SetCanClose(bool value) = 0;
    virtual bool IsOk() const = 0;
    virtual void SetIsOk(bool value) = 0;

    virtual QString GetValue(int index) const = 0;
    virtual void SetValue(int index, const QString& text) = 0;
    virtual QString GetNameText(int index) const = 0;
    virtual void SetNameText(int index, const QString& text) = 0;
    virtual int GetListIndex(int index) const = 0;
    virtual void SetListIndex(int index, int value) = 0;
    virtual bool GetBooleanValue(int index) const = 0;
    virtual void SetBooleanValue(int index, bool value) = 0;
    virtual void ClearValue(int index) = 0;
    virtual bool GetReadOnly(int index) const = 0;
    virtual void SetReadOnly(int index, bool value) = 0;
    // These three fail for an index outside the list.
    virtual void HideObj(int index) = 0;
    virtual void ShowObj(int index) = 0;
    virtual QString GetCaption(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual int FindObj(const QString& name) const = 0;
    virtual QString GetPropList(int index) const = 0;
    virtual QString GetProp(int index, const QString& propName) const = 0;
    virtual void SetProp(int index, const QString& propName, const QString& value) = 0;

    // Store and restore the values in the local ini file, section
    // <trimmed name>_EnterDlg.
    virtual void WriteIni(const QString& sectionName) = 0;
    virtual void ReadIni(const QString& sectionName) = 0;
};

// Installs the dialog (not owned); nullptr uninstalls. Answers the previous one.
TEnterDlg* SetEnterDlg(TEnterDlg* dialog);
TEnterDlg* EnterDlg();

void RegisterEnterDlgUnit(TScriptEngine* engine);
quint16 DispatchEnterDlg(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                         TScriptVariant* result);

} // namespace tamsel::host

// TMxEnter: one item of the run-time parameter dialog (TUserDlgFm): its
// caption label, its control, its name and kind, and what the dialog's
// operations do with a value of that kind.
//
// Kinds: 1 text with an edit mask, 2 date, 3 number, 4 drop-down list,
// 5 check box, 6 label pair, 7 to 11 the database pickers, 22 button,
// 100 plain label, -100 a created object. The dialog builds the caption
// label and places every item; an item class makes its control and answers
// for its value. Every operation has a neutral default, so a kind overrides
// only what it has.
//
// The items of kinds the dialog does not make itself (the pickers and the
// created objects) come from factories that their module installs with
// RegisterEnterItemKind; an Add of a kind without a factory fails.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace tamsel::ini {
class IniFile;
}

namespace tamsel::workbench {

class TMxEnter {
public:
    TMxEnter(int kind, const QString& name) : Kind(kind), Name(name) {}
    // Frees the label and the control; later, because the control whose
    // signal is running may be the one that is freed (a procedure called from
    // its change event may empty the dialog).
    virtual ~TMxEnter();
    TMxEnter(const TMxEnter&) = delete;
    TMxEnter& operator=(const TMxEnter&) = delete;

    const int Kind;
    const QString Name;       // trimmed and upper-cased; "" for an unnamed item
    QPointer<QLabel> Lb;      // the caption label, or none
    QPointer<QWidget> Obj;    // the control, or none

    // Runs notify whenever the value changes, by the user or by the program.
    // notify runs script procedures, which may empty the dialog and so free
    // this item: an operation must not touch the item after a change it made.
    virtual void WatchChanges(QObject* context, std::function<void()> notify);
    // The label whose text is the item's caption (Lb unless the kind keeps
    // its caption elsewhere).
    virtual QLabel* CaptionLabel() const { return Lb.data(); }
    // Whether the control is centred on its caption label's middle (else it
    // takes the label's top).
    virtual bool CentredOnLabel() const { return true; }

    virtual QString Value() const { return QString(); }
    virtual void SetValue(const QString&) {}
    virtual QString NameText() const { return QString(); }
    virtual void SetNameText(const QString&) {}
    virtual void ClearValue() {}
    virtual bool ReadOnly() const { return false; }
    virtual void SetReadOnly(bool) {}
    virtual int ListIndex() const { return -1; }
    virtual void SetListIndex(int) {}
    virtual bool BooleanValue() const { return false; }
    virtual void SetBooleanValue(bool) {}
    // Why what the user typed into the control cannot be the item's value
    // ("" when it can, or when the kind takes whatever is typed); the typing
    // is taken first where it can be.
    virtual QString Refusal() { return QString(); }

    // Properties by name (comma text "Name=type" for the list).
    virtual QString PropList() const { return QString(); }
    virtual QString Prop(const QString&) const { return QString(); }
    virtual void SetProp(const QString&, const QString&) {}

    // The database pickers' set-up.
    virtual void SetSQLProp(int, const QString&, const QString&, const QString&) {}
    virtual void SetGridColumns(const QString&) {}
    virtual void SetGridFilters(const QString&) {}
    virtual void SetFilterName(int) {}

    // The value under the item's keys of a section; kinds that are not
    // stored do nothing.
    virtual void WriteIni(ini::IniFile&, const QString&) const {}
    virtual void ReadIni(const ini::IniFile&, const QString&) {}
};

// What an Add call asks for.
struct TEnterItemRequest {
    int Kind = 0;
    QString Name;       // trimmed and upper-cased
    int Width = 0;
    int Height = 0;     // kind 11
    QString Caption;
    int ObjectType = 0; // kind -100
};

// Makes an item of a kind with its control (and, for kind -100, its own
// caption label) as children of parent. The dialog checks the name before,
// and places the item, sets its tag and watches its changes after.
using TEnterItemFactory = std::function<std::unique_ptr<TMxEnter>(const TEnterItemRequest& request, QWidget* parent)>;

// Installs the factory of a kind (7 to 11, -100); an empty one removes it.
void RegisterEnterItemKind(int kind, TEnterItemFactory factory);
TEnterItemFactory EnterItemFactory(int kind);

} // namespace tamsel::workbench

// TMxSelectMoreOrder: a frame holding an ordered list of chosen values.
//
// The user adds values through a multiple-choice picker window (F2, the
// first tool button or the pop-up menu), removes the selected one (Del) and
// puts them in order (Ctrl+Up, Ctrl+Down, or by dragging an entry onto
// another). The order of the chosen ids is the frame's value, so it serves
// for sort orders and column sequences. Values chosen before keep the order
// the user gave them when the picker is opened again; newly chosen ones
// follow in the picker's order.
//
// Invariant: the chosen ids and the list's entries (the shown names) have
// the same length and order while anything is chosen; every change goes
// through operations that change both. While nothing is chosen the list
// shows EmptyText as its only entry (once EmptyText has been set or the
// values cleared). Setting ids and names of different lengths is refused.
//
// The frame owns the SQL object its picker reads (TPickerSQLOwner: connection
// slot 0 at creation) and the picker window, named after the frame + "_Spr"
// at each opening.
//
// Events: OnChangeValue after the value changed through the user or
// ClearValues (removing one of several entries does not count); and two
// vetoes that may clear their allow flag: OnBeforeDelete before the
// selected entry is removed, OnBeforeSelect before the picker's choice is
// taken over. Owners may write each change to the database there.
//
// The actions' enabled state is recomputed after every change
// (UpdateActions); a read-only frame ignores its keys and drops, and all
// four actions are disabled.
#pragma once

#include "workbench/pickersql.h"

#include <QFrame>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAction;
class QListWidget;
class QToolBar;

namespace tamsel::workbench {

class TMxSelectMoreFm;

class TMxSelectMoreOrder : public QFrame, public TPickerSQLOwner {
    Q_OBJECT
public:
    explicit TMxSelectMoreOrder(QWidget* parent = nullptr);
    ~TMxSelectMoreOrder() override;

    QListWidget* ListBox1;
    QToolBar* ToolBar1;
    QAction* Selecta;
    QAction* DeleteA;
    QAction* MoveUpA;
    QAction* MoveDownA;
    QList<QAction*> ActionList1;

    // The picker window (its caption, name field and id field are the
    // owner's to set).
    TMxSelectMoreFm* Form() const { return form_; }

    // The chosen values, in the order shown.
    const QStringList& Ids() const { return ids_; }
    QStringList Names() const;
    bool IsEmpty() const { return ids_.isEmpty(); }
    // Both lists at once; raises when their lengths differ.
    void SetValues(const QStringList& ids, const QStringList& names);
    void AppendValue(const QString& id, const QString& name);
    // Nothing chosen; the list shows EmptyText; OnChangeValue runs.
    void ClearValues();
    // The comma text of the chosen ids. Setting it keeps the names of ids
    // chosen before and shows a new id as its own name until names are set.
    QString IdsText() const;
    void SetIdsText(const QString& text);
    // The comma text of the list's entries (the EmptyText entry while
    // nothing is chosen). Setting it renames the chosen entries in order;
    // raises when the count differs from the number of chosen ids.
    QString ShownText() const;
    void SetShownText(const QString& text);

    // The selected entry (-1 none) and its id.
    int SelectedIndex() const;
    QString SelectedId() const;
    // The selection kept while the frame does not have the focus.
    int RememberedIndex() const { return remembered_; }

    const QString& EmptyText() const { return emptyText_; }
    // When nothing is chosen the new text shows at once (ClearValues).
    void SetEmptyText(const QString& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);

    // Properties by name: WIDTH, HEIGHT, EMPTYTEXT, SQLINDEX (read only),
    // READONLY, ISEMPTY (setting it clears the values). PropFound tells
    // whether the last call knew the name.
    bool PropFound = false;
    void SetPropValue(const QString& name, const QVariant& value);
    QVariant GetPropValue(const QString& name);
    // Appends "Name=type" entries.
    void GetPropList(QStringList& list) const;

    std::function<void(TMxSelectMoreOrder*)> OnChangeValue;
    std::function<void(TMxSelectMoreOrder*, bool& allow)> OnBeforeDelete;
    std::function<void(TMxSelectMoreOrder*, bool& allow)> OnBeforeSelect;

    // The actions' work, also callable directly (each checks its own
    // conditions).
    void SelectaExecute();
    void DeleteAExecute();
    void MoveUpAExecute();
    void MoveDownAExecute();
    // Moves the entry at from to position to by exchanging neighbours, in
    // the list and the ids alike (the end of a drag); then OnChangeValue.
    void MoveEntry(int from, int to);
    void UpdateActions();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FrameEnter();
    void FrameExit();
    void NotifyChange();
    void SelectRow(int row);
    void ShowEmpty();
    void Exchange(int a, int b);
    void RemoveAt(int row);

    QStringList ids_;
    QString emptyText_;
    bool emptyShown_ = false; // the EmptyText entry appears while nothing is chosen
    int remembered_ = 0;
    bool readOnly_ = false;
    TMxSelectMoreFm* form_;
};

} // namespace tamsel::workbench

// The list picker windows: TMxSelectOneFm picks one entry of a list read
// out of a dataset, TMxSelectMoreFm any number of entries by check marks.
//
// They are not opened on their own: the single-choice entry control owns a
// TMxSelectOneFm, the multiple-choice control and the ordered multi-select
// frame each own a TMxSelectMoreFm. The owner gives the window its source
// dataset (placed on the record to start from), fills the list with
// LoadNewA, shows it modally below its button and reads the result fields.
//
// One entry per record: its text is the name field's value, its id the id
// field's value as text. A record whose id is Null gives an entry whose id
// stays Null (an empty text among the multiple choice's ids), so choosing
// it never invents an id.
//
// Closing and the first showing as for every picker (pickerfm.h). The
// result fields change only through MakeResultA (run by SelectA and
// RefreshA) or by the owner, so a cancelled opening keeps them.
//
// Type-ahead: characters typed into the list collect in SearchText (shown
// in the status bar) and select the first entry, from the selected one on
// and then from the top, whose text starts with it, letter case ignored;
// 500 ms without a key start a new text.
#pragma once

#include "workbench/pickerfm.h"

#include <QStringList>
#include <QVariant>

class QAction;
class QListWidget;
class QTimer;
class QToolBar;

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::workbench {

class TMxSelectListFm : public TPickerFm {
    Q_OBJECT
public:
    ~TMxSelectListFm() override;

    QListWidget* CheckListBox1;
    QToolBar* ToolBar1;
    QTimer* Timer1;
    QAction* SelectA;
    QAction* ExitA;
    QAction* LoadNewA;
    QAction* RefreshA;
    QAction* MakeResultA;
    QAction* FirstA;
    QAction* LastA;
    QList<QAction*> ActionList1;

    // The columns the entries are read from.
    QString FieldName = QStringLiteral("NAME");
    QString FieldId = QStringLiteral("ID");
    QString SearchText;

    // The dataset the list is read from (not owned; forgotten when it is
    // destroyed).
    dataset::TDataSet* SourceDataSet() const { return source_; }
    void SetSourceDataSet(dataset::TDataSet* dataSet);

    int EntryCount() const;
    // The id of an entry: its text, or Null.
    QVariant EntryId(int index) const;
    // The selected entry, -1 for none.
    int Selection() const;
    int CurrentIndex() const { return currentIndex_; }
    // 0 <= i < count selects entry i, i > count the last entry; anything
    // else selects none. The current index becomes i in every case.
    void SetCurrentIndex(int i);

    // The actions' work, also callable directly.
    void LoadNewAExecute();
    void RefreshAExecute();
    void FirstAExecute();
    void LastAExecute();
    // Recomputes the enabled state of the actions (after every change).
    virtual void UpdateActions();
    // A character typed into the list; the timer's end.
    void TypeAhead(QChar c);
    void SearchTimeout();

protected:
    TMxSelectListFm(QWidget* parent, bool checkMarks);
    void showEvent(QShowEvent* event) override;
    // Whether a new entry of this id starts checked.
    virtual bool StartsChecked(const QVariant&) const { return false; }
    // The groups of the tool bar and of the pop-up menu.
    void SetUpBars(const QList<QList<QAction*>>& toolGroups, const QList<QList<QAction*>>& menuGroups);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    dataset::TDataSet* source_ = nullptr;
    QList<QVariant> ids_; // one per entry
    int currentIndex_ = 0;
    bool checkMarks_;
};

// Picks one entry. ChosenId and ChosenName are the result: the entry's id
// (its text, or Null for a Null id) and its text; both Null when OK was
// pressed without a selection.
class TMxSelectOneFm : public TMxSelectListFm {
    Q_OBJECT
public:
    explicit TMxSelectOneFm(QWidget* parent = nullptr);

    QVariant ChosenId;
    QVariant ChosenName;

    void MakeResultAExecute() override;
    void ExitAExecute() override;
};

// Picks any number of entries by check marks. ChosenIds and ChosenNames
// (same length, list order) are the result; LoadNewA checks the entries
// whose ids are among ChosenIds.
class TMxSelectMoreFm : public TMxSelectListFm {
    Q_OBJECT
public:
    explicit TMxSelectMoreFm(QWidget* parent = nullptr);

    QAction* CheckA;
    QAction* CheckAllA;
    QAction* UnCheckAllA;

    QStringList ChosenIds;
    QStringList ChosenNames;

    bool IsChecked(int index) const;
    void SetChecked(int index, bool on);

    void MakeResultAExecute() override;
    void CheckAExecute();
    void CheckAllAExecute(bool on);
    void UpdateActions() override;

protected:
    bool StartsChecked(const QVariant& id) const override;
};

} // namespace tamsel::workbench

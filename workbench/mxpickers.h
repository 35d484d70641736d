// The four picker entry controls of the parameter dialog. Each is a button
// edit (TMxEnter0) whose read-only name edit shows the chosen name and
// whose button (or F2) opens the control's own picker window, created with
// it and placed below the button; Del clears the value.
//
//   TMxEnterOne       one value of an SQL list    TMxSelectOneFm
//   TMxEnterMore      values of an SQL list       TMxSelectMoreFm
//   TMxEnterOneGrid   one row of an SQL grid      TSprOneFm
//   TMxEnterOneTree   one node of a tree table    TMxSelectOneTreeFm
//
// The chosen values live in the picker window (its result fields); the
// parameter dialog reads and writes them there. The list and grid controls
// read their rows through the SQL object of their panel (connection slot 0
// at creation); the tree control owns none (its SQLINDEX reads -1) and its
// picker reads its table through the TABLENAME and FIELD... properties.
//
// "Nothing chosen" is a Null id and a Null name: an entry whose id is Null
// but which was chosen keeps its name and shows it. An OK in the picker
// shows the choice (or EmptyText when nothing was chosen) and runs
// OnChangeValue once; a Cancel changes nothing.
#pragma once

#include "workbench/mxenter.h"

namespace tamsel::workbench {

class TMxSelectOneFm;
class TMxSelectMoreFm;
class TMxSelectOneTreeFm;
class TSprOneFm;

// A control whose picker holds one chosen id and one chosen name
// (ChosenId, ChosenName): the list control and the grid control.
template <class F> class TMxEnterOneValue : public TMxEnter0 {
public:
    F* Form() const { return form_; }
    // Something was chosen (an entry whose id is Null counts).
    bool HasValue() const;

    // VALUENAME, VALUEID (the picker's chosen name and id, as given),
    // FORMCAPTION (set only); then the button edit's names.
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    void GetPropList(QStringList& list) override;

    void Clear() override;
    void SetEmptyText(const QString& text) override;
    void UpdateActions() override;

protected:
    // Makes the picker.
    explicit TMxEnterOneValue(QWidget* parent);
    // After an OK in the picker: the choice shows (EmptyText when nothing
    // was chosen) and the change is notified.
    void ShowChoice();

    F* form_ = nullptr;
};

extern template class TMxEnterOneValue<TMxSelectOneFm>;
extern template class TMxEnterOneValue<TSprOneFm>;

class TMxEnterOne : public TMxEnterOneValue<TMxSelectOneFm> {
    Q_OBJECT
public:
    explicit TMxEnterOne(QWidget* parent = nullptr);
    void ButtonExecute() override;

protected:
    void SQLChanged() override;
};

class TMxEnterMore : public TMxEnter0 {
    Q_OBJECT
public:
    explicit TMxEnterMore(QWidget* parent = nullptr);
    TMxSelectMoreFm* Form() const { return form_; }

    // VALUENAME, VALUEID (comma texts of the chosen names and ids),
    // COUNTVALUES (the number of chosen ids; setting it changes nothing),
    // FORMCAPTION (set only).
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    void GetPropList(QStringList& list) override;

    void Clear() override;
    void SetEmptyText(const QString& text) override;
    void ButtonExecute() override;
    void UpdateActions() override;

private:
    TMxSelectMoreFm* form_ = nullptr;
};

class TMxEnterOneGrid : public TMxEnterOneValue<TSprOneFm> {
    Q_OBJECT
public:
    explicit TMxEnterOneGrid(QWidget* parent = nullptr);
    void ButtonExecute() override;
    // The picker's copy of the rows goes too.
    void ReleaseSQL() override;

protected:
    void SQLChanged() override;
};

class TMxEnterOneTree : public TMxEnter0 {
    Q_OBJECT
public:
    explicit TMxEnterOneTree(QWidget* parent = nullptr);
    TMxSelectOneTreeFm* Form() const { return form_; }

    // FORMCAPTION, VALUEID, VALUENAME and the picker's tree settings
    // TABLENAME, FIELDNAME, FIELDID, FIELDIDPARENT, FIELDISFOLDER,
    // FIELDNAMEUP, FIELDSORTORDER, FIELDDESCRIPTION, WHERESQL.
    void SetPropValue(const QString& name, const QVariant& value) override;
    QVariant GetPropValue(const QString& name) override;
    void GetPropList(QStringList& list) override;

    void Clear() override;
    void SetEmptyText(const QString& text) override;
    void ButtonExecute() override;
    void UpdateActions() override;

protected:
    // No SQL object: the picker's tree is repainted.
    void SQLChanged() override;

private:
    TMxSelectOneTreeFm* form_ = nullptr;
};

} // namespace tamsel::workbench

/*
 * Implements the picker controls: each owns a picker dialog, form_, that holds the chosen value.
 * ButtonExecute runs the base step, points the dialog at the control's data, names it after the
 * control, loads it and runs it modally through RunPicker; on OK the choice is shown with
 * ShowNameQuietly and reported by one NotifyChange, and Clear follows the same pattern. The value
 * properties write the dialog's fields and leave the name edit as it was. TMxEnterOneValue serves
 * both one-value pickers, TMxEnterMore keeps its values as lists joined to comma text, and
 * TMxEnterOneTree is configured by name through a table of member pointers.
 */
#include "workbench/mxpickers.h"

#include "data/messagebox.h"
#include "data/sqlobjectexec.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/fieldtypes.h"
#include "workbench/mxdbtree.h"
#include "workbench/pickerutils.h"
#include "workbench/selectlistfm.h"
#include "workbench/spronefm.h"
#include "workbench/treepickfm.h"

#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace tamsel::workbench {

namespace {

bool IsNull(const QVariant& v) { return dataset::IsNullValue(v); }

// The picker named after its control, prepared and shown modally below the
// control's button; true when it closed with OK and the control still lives.
template <class F> bool RunPicker(TMxEnter0* control, F* form) {
    form->PrepareFirstShow();
    PlaceBelowControl(form, control->Bt() ? static_cast<QWidget*>(control->Bt()) : control->EditName());
    // The modal loop can run events that destroy the control; the guarded pointer then yields
    // false, so callers never go on with a dead control.
    QPointer<TMxEnter0> self(control);
    const int result = form->exec();
    return self && result == data::mrOk;
}

const QString kFormCaption = QStringLiteral("FORMCAPTION");
const QString kValueName = QStringLiteral("VALUENAME");
const QString kValueId = QStringLiteral("VALUEID");

} // namespace

// ---------------------------------------------------------------------------

template <class F> TMxEnterOneValue<F>::TMxEnterOneValue(QWidget* parent) : TMxEnter0(parent) {
    // Parented to the control, so Qt deletes the dialog with it; each ButtonExecute renames it to
    // the control's name followed by _Spr.
    form_ = new F(this);
    form_->setObjectName(QStringLiteral("_Spr"));
}

// Either half is enough: an id with a null name still counts as a value, and ShowChoice then shows
// the null name's text instead of EmptyText.
template <class F> bool TMxEnterOneValue<F>::HasValue() const {
    return !IsNull(form_->ChosenId) || !IsNull(form_->ChosenName);
}

// Without a dataset there is nothing to pick from, so the action is off then as well as while
// read-only.
template <class F> void TMxEnterOneValue<F>::UpdateActions() { Action()->setEnabled(DataSet() && !readOnly_); }

template <class F> void TMxEnterOneValue<F>::Clear() {
    form_->ChosenId = QVariant();
    form_->ChosenName = QVariant();
    // Shown quietly, then reported once by NotifyChange, so OnChangeValue does not also run from
    // the text change.
    ShowNameQuietly(EmptyText());
    NotifyChange();
}

template <class F> void TMxEnterOneValue<F>::SetEmptyText(const QString& text) {
    TMxEnter0::SetEmptyText(text);
    // A chosen value keeps its text; only a blank choice shows the new empty text.
    if (!HasValue())
        EditName()->setText(text);
}

template <class F> void TMxEnterOneValue<F>::ShowChoice() {
    ShowNameQuietly(HasValue() ? VarToStrOrEmpty(form_->ChosenName) : EmptyText());
    NotifyChange();
}

// VALUENAME and VALUEID only set the dialog's fields; the edit shows them after the next
// ShowChoice. FORMCAPTION can be set here, but reading it goes to the base classes.
template <class F> void TMxEnterOneValue<F>::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == kValueName)
        form_->ChosenName = value;
    else if (n == kFormCaption)
        form_->setWindowTitle(VarToStrOrEmpty(value));
    else if (n == kValueId)
        form_->ChosenId = value;
    else
        TMxEnter0::SetPropValue(name, value);
}

template <class F> QVariant TMxEnterOneValue<F>::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == kValueName)
        return form_->ChosenName;
    if (n == kValueId)
        return form_->ChosenId;
    return TMxEnter0::GetPropValue(name);
}

template <class F> void TMxEnterOneValue<F>::GetPropList(QStringList& list) {
    TMxEnter0::GetPropList(list);
    list << QStringLiteral("ValueName=variant") << QStringLiteral("ValueId=variant");
}

// The template's members are defined only in this file, so these two dialog types are the ones it
// can be used with.
template class TMxEnterOneValue<TMxSelectOneFm>;
template class TMxEnterOneValue<TSprOneFm>;

// ---------------------------------------------------------------------------

TMxEnterOne::TMxEnterOne(QWidget* parent) : TMxEnterOneValue(parent) { SQLChanged(); }

// The base step first; the dialog is then given the current dataset, which may be none.
void TMxEnterOne::SQLChanged() {
    TMxEnter0::SQLChanged();
    form_->SetSourceDataSet(DataSet());
}

void TMxEnterOne::ButtonExecute() {
    TMxEnter0::ButtonExecute();
    form_->SetSourceDataSet(DataSet());
    form_->setObjectName(objectName() + QStringLiteral("_Spr"));
    // Without a dataset the dialog opens with nothing loaded.
    if (DataSet()) {
        // Read again from its first row: a one-way query runs again.
        data::SQLRewind(SQLIndex());
        form_->LoadNewAExecute();
    }
    // OK with nothing selected clears the control.
    if (RunPicker(this, form_))
        ShowChoice();
}

// ---------------------------------------------------------------------------

TMxEnterMore::TMxEnterMore(QWidget* parent) : TMxEnter0(parent) {
    form_ = new TMxSelectMoreFm(this);
    form_->setObjectName(QStringLiteral("_Spr"));
    SQLChanged();
}

void TMxEnterMore::UpdateActions() { Action()->setEnabled(DataSet() && !readOnly_); }

void TMxEnterMore::Clear() {
    form_->ChosenIds.clear();
    form_->ChosenNames.clear();
    ShowNameQuietly(EmptyText());
    NotifyChange();
}

void TMxEnterMore::SetEmptyText(const QString& text) {
    TMxEnter0::SetEmptyText(text);
    // Only the ids decide whether a choice exists; names alone do not count here.
    if (form_->ChosenIds.isEmpty())
        EditName()->setText(text);
}

void TMxEnterMore::ButtonExecute() {
    TMxEnter0::ButtonExecute();
    form_->SetSourceDataSet(DataSet());
    form_->setObjectName(objectName() + QStringLiteral("_Spr"));
    if (DataSet()) {
        // Read again from its first row: a one-way query runs again.
        data::SQLRewind(SQLIndex());
        form_->LoadNewAExecute();
    }
    if (!RunPicker(this, form_))
        return;
    // OK with no ids clears both lists even if names remain; otherwise the chosen names are shown
    // joined as comma text.
    if (form_->ChosenIds.isEmpty()) {
        Clear();
        return;
    }
    ShowNameQuietly(CommaTextOf(form_->ChosenNames));
    NotifyChange();
}

void TMxEnterMore::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    // Both values arrive as comma text and are split into lists, each set on its own, so the two
    // lists' lengths need not match; COUNTVALUES is accepted but ignored, keeping PropFound true.
    if (n == kValueName)
        form_->ChosenNames = ItemsOfCommaText(VarToStrOrEmpty(value));
    else if (n == kFormCaption)
        form_->setWindowTitle(VarToStrOrEmpty(value));
    else if (n == kValueId)
        form_->ChosenIds = ItemsOfCommaText(VarToStrOrEmpty(value));
    else if (n == QLatin1String("COUNTVALUES"))
        ; // read only
    else
        TMxEnter0::SetPropValue(name, value);
}

QVariant TMxEnterMore::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == kValueName)
        return CommaTextOf(form_->ChosenNames);
    if (n == kValueId)
        return CommaTextOf(form_->ChosenIds);
    // The count is of ids, not of names.
    if (n == QLatin1String("COUNTVALUES"))
        return int(form_->ChosenIds.size());
    return TMxEnter0::GetPropValue(name);
}

void TMxEnterMore::GetPropList(QStringList& list) {
    TMxEnter0::GetPropList(list);
    list << QStringLiteral("ValueName=string") << QStringLiteral("ValueId=string")
         << QStringLiteral("CountValues=integer");
}

// ---------------------------------------------------------------------------

TMxEnterOneGrid::TMxEnterOneGrid(QWidget* parent) : TMxEnterOneValue(parent) { SQLChanged(); }

// This picker is fed the SQL index rather than the dataset.
void TMxEnterOneGrid::SQLChanged() {
    TMxEnter0::SQLChanged();
    form_->SetSource(SQLIndex());
}

void TMxEnterOneGrid::ReleaseSQL() {
    // The dialog's copy is freed before the control's own SQL object is released.
    form_->FreeCopy();
    TMxEnter0::ReleaseSQL();
}

void TMxEnterOneGrid::ButtonExecute() {
    TMxEnter0::ButtonExecute();
    form_->SetSource(SQLIndex());
    form_->setObjectName(objectName() + QStringLiteral("_Spr"));
    // The shown name is the filter text the picker starts with; the empty
    // text shown while nothing is chosen is no name.
    if (HasValue() || EditName()->text() != EmptyText())
        form_->ChosenName = EditName()->text();
    // No rewind here, unlike the list pickers; loading hangs on the dialog's own source dataset.
    if (form_->SourceDataSet())
        form_->LoadNewAExecute();
    if (RunPicker(this, form_))
        ShowChoice();
}

// ---------------------------------------------------------------------------

namespace {

// The tree settings by property name: the picker's field and its setter.
struct TTreeSetting {
    const char* name;       // upper-case property name
    const char* listEntry;  // as the property list shows it
    // GetPropValue reads this field directly, while SetPropValue goes through set.
    QString TMxSelectOneTreeFm::*field;
    void (TMxSelectOneTreeFm::*set)(const QString&);
};

// Names are compared exactly with PropName's upper-cased result, so the order only sets the order
// of the property list; listEntry keeps its own spelling.
const TTreeSetting kTreeSettings[] = {
    {"TABLENAME", "TABLENAME=string", &TMxSelectOneTreeFm::TableName, &TMxSelectOneTreeFm::SetTableName},
    {"FIELDID", "FIELDID=string", &TMxSelectOneTreeFm::FieldId, &TMxSelectOneTreeFm::SetFieldId},
    {"FIELDIDPARENT", "FIELDIDPARENT=string", &TMxSelectOneTreeFm::FieldIdParent,
     &TMxSelectOneTreeFm::SetFieldIdParent},
    {"FIELDISFOLDER", "FIELDISFOLDER=string", &TMxSelectOneTreeFm::FieldIsFolder,
     &TMxSelectOneTreeFm::SetFieldIsFolder},
    {"FIELDNAMEUP", "FieldNameUp=string", &TMxSelectOneTreeFm::FieldNameUp, &TMxSelectOneTreeFm::SetFieldNameUp},
    {"FIELDNAME", "FieldName=string", &TMxSelectOneTreeFm::FieldName, &TMxSelectOneTreeFm::SetFieldName},
    {"FIELDSORTORDER", "FieldSortOrder=string", &TMxSelectOneTreeFm::FieldSortOrder,
     &TMxSelectOneTreeFm::SetFieldSortOrder},
    {"FIELDDESCRIPTION", "FieldDescription=string", &TMxSelectOneTreeFm::FieldDescription,
     &TMxSelectOneTreeFm::SetFieldDescription},
    {"WHERESQL", "WhereSQL=string", &TMxSelectOneTreeFm::WhereSql, &TMxSelectOneTreeFm::SetWhereSql},
};

// A linear search; null for any other name, so the caller falls back to its base.
const TTreeSetting* TreeSetting(const QString& upperName) {
    for (const TTreeSetting& s : kTreeSettings)
        if (upperName == QLatin1String(s.name))
            return &s;
    return nullptr;
}

} // namespace

TMxEnterOneTree::TMxEnterOneTree(QWidget* parent) : TMxEnter0(parent) {
    // The tree reads its own table settings, not the control's SQL, so the constructor ends with
    // UpdateActions instead of SQLChanged.
    form_ = NewTreeWindow<TMxSelectOneTreeFm>(this);
    form_->setObjectName(QStringLiteral("_Spr"));
    UpdateActions();
}

void TMxEnterOneTree::SQLChanged() {
    // Guarded because form_ is still null until the constructor body sets it; the tree is only
    // repainted.
    if (form_ && form_->Tree)
        form_->Tree->update();
}

// No dataset is needed, so only read-only turns the action off.
void TMxEnterOneTree::UpdateActions() { Action()->setEnabled(!readOnly_); }

void TMxEnterOneTree::Clear() {
    form_->ValueId = QVariant();
    form_->ValueName = QVariant();
    ShowNameQuietly(EmptyText());
    NotifyChange();
}

void TMxEnterOneTree::SetEmptyText(const QString& text) {
    TMxEnter0::SetEmptyText(text);
    // Clears when either the id is null or the edit is blank, so id 7 with a blank edit is dropped
    // too; Clear then shows the new empty text.
    if (IsNull(form_->ValueId) || EditName()->text().isEmpty())
        Clear();
}

void TMxEnterOneTree::ButtonExecute() {
    TMxEnter0::ButtonExecute();
    form_->setObjectName(objectName() + QStringLiteral("_Spr"));
    // The shown text is passed as the starting name unless it is merely the empty text with no id.
    if (!IsNull(form_->ValueId) || EditName()->text() != EmptyText())
        form_->ValueName = EditName()->text();
    if (!RunPicker(this, form_))
        return;
    // Only the id decides: OK with a null id clears even a name the dialog left behind.
    if (IsNull(form_->ValueId)) {
        Clear();
        return;
    }
    ShowNameQuietly(VarToStrOrEmpty(form_->ValueName));
    NotifyChange();
}

void TMxEnterOneTree::SetPropValue(const QString& name, const QVariant& value) {
    const QString n = PropName(name);
    PropFound = true;
    // FORMCAPTION can be read back here, unlike the other pickers; the settings table is consulted
    // only after the three value names.
    if (n == kFormCaption)
        form_->setWindowTitle(VarToStrOrEmpty(value));
    else if (n == kValueId)
        form_->ValueId = value;
    else if (n == kValueName)
        form_->ValueName = value;
    else if (const TTreeSetting* s = TreeSetting(n))
        (form_->*(s->set))(VarToStrOrEmpty(value));
    else
        TMxEnter0::SetPropValue(name, value);
}

QVariant TMxEnterOneTree::GetPropValue(const QString& name) {
    const QString n = PropName(name);
    PropFound = true;
    if (n == kFormCaption)
        return form_->windowTitle();
    if (n == kValueId)
        return form_->ValueId;
    if (n == kValueName)
        return form_->ValueName;
    if (const TTreeSetting* s = TreeSetting(n))
        return form_->*(s->field);
    return TMxEnter0::GetPropValue(name);
}

void TMxEnterOneTree::GetPropList(QStringList& list) {
    TMxEnter0::GetPropList(list);
    list << QStringLiteral("ValueName=variant") << QStringLiteral("ValueId=variant");
    for (const TTreeSetting& s : kTreeSettings)
        list << QLatin1String(s.listEntry);
    list << QStringLiteral("FormCaption=string");
}

} // namespace tamsel::workbench

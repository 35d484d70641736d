/*
 * Binds a report object to the dataset of a script SQL object found by name, and gives that
 * dataset to report bands through TScriptTableDataSet and to expressions through the table's
 * properties and methods. BindByName looks the object up and registers a free notification.
 * ShowBound points both companions at the result, and boundFreed clears everything when the script
 * frees the object. TScriptTableDataSet reads the owner's reportDataSet_ target on every call, so
 * a walk sees that target change under it, and lost_ turns a free during a walk into an error.
 * TfrMXScriptTable stores only ScriptSQLName in its record and binds again on load and on an
 * Active write.
 */
#include "reports/mxscripttable.h"

#include "data/datamd.h"
#include "data/sqlobject.h"
#include "platform/report/repcommon.h"
#include "platform/report/repeditors.h"
#include "platform/report/reptemplate.h"

namespace tamsel::reports {

const QString TfrMXScriptTable::kClassName = QStringLiteral("TfrMXScriptTable");

// ---------------------------------------------------------------------------
// The report dataset

void TScriptTableDataSet::checkNotLost() const {
    // lost_ is set only by boundFreed, and only while a walk is in progress. Every walk step calls
    // this first, so the band fails with an error naming the table and the SQL object instead of
    // reading a dataset that no longer exists.
    if (lost_)
        throw report::ERepError(QStringLiteral("%1: SQL-объект %2 освобожден во время построения отчета")
                                    .arg(owner_.Name, WalkName()));
}

int TScriptTableDataSet::WalkSlot() const {
    checkNotLost();
    // Refused unless the report dataset shows the bound object and a binding still exists, so a
    // walk over None or Placeholder never reaches the SQL layer with slot -1.
    if (owner_.reportDataSet_ != TfrMXScriptDataset::TTarget::Bound || !owner_.bound_)
        throw report::ERepError(QStringLiteral("%1 не связан ни с одним SQL-объектом").arg(owner_.Name));
    return owner_.boundSlot_;
}

// This is the name as trimmed and upper-cased by BindByName. It survives boundFreed, so the lost
// error can still name the object.
QString TScriptTableDataSet::WalkName() const { return owner_.boundName_; }

void TScriptTableDataSet::Open() {
    // A new run starts with no lost state left from an earlier free; walking_ becomes true only in
    // First.
    lost_ = false;
    walking_ = false;
    if (owner_.reportDataSet_ == TfrMXScriptDataset::TTarget::Bound)
        TSQLObjectWalk::Open();
}

void TScriptTableDataSet::First() {
    checkNotLost();
    if (owner_.reportDataSet_ != TfrMXScriptDataset::TTarget::Bound)
        return;
    // The walk counts as in progress from here until Eof reports the end; only a free inside that
    // window marks the walk lost.
    TSQLObjectWalk::First();
    walking_ = true;
}

void TScriptTableDataSet::Next() {
    checkNotLost();
    if (owner_.reportDataSet_ == TfrMXScriptDataset::TTarget::Bound)
        TSQLObjectWalk::Next();
}

bool TScriptTableDataSet::Eof() const {
    checkNotLost();
    if (owner_.reportDataSet_ != TfrMXScriptDataset::TTarget::Bound)
        return true; // nothing bound, or the empty placeholder
    // Eof is const, hence walking_ is mutable. Reaching the end clears the walk, so a later free
    // no longer counts as a lost walk.
    const bool end = TSQLObjectWalk::Eof();
    if (end)
        walking_ = false;
    return end;
}

QStringList TScriptTableDataSet::FieldNames() const {
    checkNotLost();
    switch (owner_.reportDataSet_) {
    case TfrMXScriptDataset::TTarget::Bound: return TSQLObjectWalk::FieldNames();
    // Matches the placeholder dataset's single field; with None no fields are reported.
    case TfrMXScriptDataset::TTarget::Placeholder: return {QStringLiteral("ID")};
    case TfrMXScriptDataset::TTarget::None: break;
    }
    return {};
}

bool TScriptTableDataSet::HasField(const QString& name) const {
    // Goes through FieldNames, so it also runs checkNotLost and matches case-insensitively; for
    // example "id" is found on the placeholder.
    return FieldNames().contains(name, Qt::CaseInsensitive);
}

QVariant TScriptTableDataSet::FieldValue(const QString& name) const {
    checkNotLost();
    if (owner_.reportDataSet_ == TfrMXScriptDataset::TTarget::Bound)
        return TSQLObjectWalk::FieldValue(name);
    // On the placeholder, ID reads as a null QVariant because there are no rows. Any other name,
    // or any name when nothing is shown, throws naming the report dataset ("_" + Name).
    if (owner_.reportDataSet_ == TfrMXScriptDataset::TTarget::Placeholder &&
        name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return QVariant(); // no rows
    throw report::ERepError(QStringLiteral("Поле '%1' не найдено в %2").arg(name, owner_.ReportDataSetName()));
}

// ---------------------------------------------------------------------------
// The frame

TfrMXScriptDataset::TfrMXScriptDataset() {
    NoUndo = true;
    // The placeholder is built once, with one integer field and no rows, and lives as long as the
    // object. It is reached only through the Placeholder target.
    placeholder_.name = QStringLiteral("FFFFFFF");
    placeholder_.fieldDefs().add(QStringLiteral("ID"), dataset::ftInteger);
    placeholder_.createDataSet();
    // Both companions show the bound dataset: none yet.
}

// Unbinding here keeps the bound dataset from calling the lambda registered in BindByName on a
// destroyed object.
TfrMXScriptDataset::~TfrMXScriptDataset() { unbind(); }

void TfrMXScriptDataset::unbind() {
    // The notification is removed before the pointer is dropped, so a later free of that dataset
    // does not run boundFreed against a different binding.
    if (bound_)
        bound_->removeFreeNotification(this);
    bound_ = nullptr;
    boundSlot_ = -1;
}

void TfrMXScriptDataset::boundFreed() {
    // The SQL object went away under the table: nothing stays bound, and a
    // band walking it learns so at its next step.
    if (reportDataSet_ == TTarget::Bound && walk_.walking_)
        walk_.lost_ = true;
    // This runs from the dataset's own free notification, so the pointer is only cleared and not
    // unregistered.
    bound_ = nullptr;
    boundSlot_ = -1;
    // Only a companion that showed the bound dataset falls to None; a data source showing the
    // placeholder after a rename keeps it.
    if (dataSource_ == TTarget::Bound)
        dataSource_ = TTarget::None;
    if (reportDataSet_ == TTarget::Bound)
        reportDataSet_ = TTarget::None;
}

void TfrMXScriptDataset::BindByName(const QString& name) {
    unbind();
    // boundName_ is set before the lookup, so even a failed lookup leaves a name for WalkName.
    boundName_ = name.trimmed().toUpper();
    // Without the data module, or when FindSQL gives no slot, the table stays unbound and returns
    // quietly; the companions are untouched until ShowBound.
    const int slot = data::TDataMd::Instance() ? data::FindSQL(name) : -1;
    data::TSQLObject* object = slot >= 0 ? data::SQLObjectOrNull(slot) : nullptr;
    if (!object)
        return;
    bound_ = &object->DataSet;
    boundSlot_ = slot;
    // The lambda captures this; unbind removes it before each rebind and in the destructor.
    bound_->addFreeNotification(this, [this](dataset::TDataSet*) { boundFreed(); });
}

void TfrMXScriptDataset::ShowBound() {
    // The placeholder is never chosen here: a binding gives Bound for both companions and no
    // binding gives None.
    dataSource_ = bound_ ? TTarget::Bound : TTarget::None;
    reportDataSet_ = bound_ ? TTarget::Bound : TTarget::None;
    // A fresh binding starts with no lost state from an earlier free.
    walk_.lost_ = false;
}

void TfrMXScriptDataset::Renamed() {
    // The data source follows the new name and shows the placeholder until
    // the SQL object's name is written again; the report dataset keeps what
    // it shows.
    dataSource_ = TTarget::Placeholder;
}

// ---------------------------------------------------------------------------
// The script table

namespace {

QString upperName(const QString& name) { return name.toUpper(); }

// An active dataset reports its live fields and a closed one its field definitions, so the editor
// can list fields without opening the script's dataset.
QList<report::TRepFieldInfo> fieldInfos(const dataset::TDataSet& ds) {
    QList<report::TRepFieldInfo> out;
    if (ds.active()) {
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const dataset::TField& f = ds.field(i);
            out << report::TRepFieldInfo{f.fieldName(), int(f.dataType()), f.size(), false, {}, {}, {}, {}};
        }
    } else {
        for (const dataset::TFieldDef& d : ds.fieldDefs().list())
            out << report::TRepFieldInfo{d.name, int(d.dataType), d.size, false, {}, {}, {}, {}};
    }
    return out;
}

} // namespace

// The base class handles the property first; the names below are then compared upper-cased.
void TfrMXScriptTable::SetProp(const QString& name, const QVariant& value) {
    TfrMXScriptDataset::SetProp(name, value);
    const QString n = upperName(name);
    if (n == QLatin1String("ACTIVE")) {
        // Binds an unbound table by its stored name; the value itself is not
        // applied: the script's dataset is the script's to open or close.
        if (!BoundDataSet()) {
            // Binds with the stored name and points both companions at the result, whatever it is.
            BindByName(ScriptSQLName);
            ShowBound();
        }
    } else if (n == QLatin1String("SCRIPTSQLNAME")) {
        // Binding comes before ShowBound, which reads bound_. For " orders ", boundName_ becomes
        // "ORDERS" while ScriptSQLName keeps " orders " as written.
        BindByName(value.toString());
        ScriptSQLName = value.toString();
        ShowBound();
    } else if (n == QLatin1String("FILTER")) {
        // Writes are dropped while unbound. A blank or whitespace-only text turns filtering off: "
        // " is stored as the filter text but Filtered becomes false.
        if (dataset::TDataSet* ds = BoundDataSet()) {
            const QString filter = value.toString();
            ds->setFilter(filter);
            ds->setFiltered(!filter.trimmed().isEmpty());
        }
    }
}

// A non-null value from the base class wins. Unbound, the table reads Active false, EOF false,
// RecordCount -1, FieldCount -1 and IsEmpty true; a closed dataset reads EOF true, RecordCount 0
// and IsEmpty true.
QVariant TfrMXScriptTable::GetProp(const QString& name) {
    QVariant v = TfrMXScriptDataset::GetProp(name);
    if (!v.isNull())
        return v;
    const QString n = upperName(name);
    dataset::TDataSet* ds = BoundDataSet();
    if (n == QLatin1String("ACTIVE"))
        return ds && ds->active();
    if (n == QLatin1String("SCRIPTSQLNAME"))
        return ScriptSQLName;
    if (n == QLatin1String("FILTER"))
        return ds ? ds->filter() : QString();
    if (n == QLatin1String("EOF"))
        return ds ? (!ds->active() || ds->eof()) : false;
    if (n == QLatin1String("RECORDCOUNT"))
        return ds ? (ds->active() ? ds->recordCount() : 0) : -1;
    if (n == QLatin1String("FIELDCOUNT"))
        return ds ? ds->fieldCount() : -1;
    if (n == QLatin1String("ISEMPTY"))
        return ds ? (!ds->active() || ds->isEmpty()) : true;
    return v;
}

QVariant TfrMXScriptTable::DoMethod(const QString& name, const QVariant& a1, const QVariant& a2,
                                    const QVariant& a3) {
    // The base method always runs, and its result is returned for every name except the Fields
    // index read.
    QVariant v = TfrMXScriptDataset::DoMethod(name, a1, a2, a3);
    const QString n = upperName(name);
    dataset::TDataSet* ds = BoundDataSet();
    // A Fields['X'] read needs a binding; an invalid field value comes back as a null QVariant.
    if (n == QLatin1String("GETINDEXPROPERTY") && a1.toString().toUpper() == QLatin1String("FIELDS")) {
        if (!ds)
            throw report::ERepError(QStringLiteral("%1 не связан ни с одним SQL-объектом").arg(Name));
        try {
            const QVariant& value = ds->fieldByName(a2.toString()).value();
            return value.isValid() ? value : QVariant();
        } catch (const report::ERepError&) {
            throw;
        } catch (const std::exception& e) {
            throw report::ERepError(QString::fromUtf8(e.what()));
        }
    }
    // OPEN and CLOSE leave the script's dataset as the script left it.
    if (!ds || !ds->active())
        return v;
    // These move the script's own cursor, which the script shares; on a closed or unbound dataset
    // they do nothing.
    if (n == QLatin1String("NEXT"))
        ds->next();
    else if (n == QLatin1String("PRIOR"))
        ds->prior();
    else if (n == QLatin1String("FIRST"))
        ds->first();
    else if (n == QLatin1String("LAST"))
        ds->last();
    return v;
}

void TfrMXScriptTable::DeclareProps(QList<report::TRepPropDecl>& props) const {
    // The choices for ScriptSQLName are the SQL object names, sorted case-insensitively; without
    // the data module the list is empty.
    TfrMXScriptDataset::DeclareProps(props);
    QStringList names;
    if (data::TDataMd::Instance())
        data::ListSQLObjectNames(names);
    names.sort(Qt::CaseInsensitive);
    using report::TRepPropDecl;
    using report::TRepPropKind;
    props << TRepPropDecl{QStringLiteral("Active"), TRepPropKind::Boolean, {}, false, {}}
          << TRepPropDecl{QStringLiteral("ScriptSQLName"), TRepPropKind::Enumeration, names, false, {}}
          << TRepPropDecl{QStringLiteral("Fields"), TRepPropKind::Editor, {}, true, {}}
          << TRepPropDecl{QStringLiteral("FieldCount"), TRepPropKind::Untyped, {}, false, {}}
          << TRepPropDecl{QStringLiteral("Filter"), TRepPropKind::String, {}, false, {}}
          << TRepPropDecl{QStringLiteral("EOF"), TRepPropKind::Untyped, {}, false, {}}
          << TRepPropDecl{QStringLiteral("RecordCount"), TRepPropKind::Untyped, {}, false, {}}
          << TRepPropDecl{QStringLiteral("IsEmpty"), TRepPropKind::Untyped, {}, false, {}};
}

void TfrMXScriptTable::SaveRecord(report::TRepRecordWriter& writer) {
    // The record is the base record followed by ScriptSQLName; LoadRecord reads it back in the
    // same order.
    TfrMXScriptDataset::SaveRecord(writer);
    writer.WriteString(ScriptSQLName);
}

void TfrMXScriptTable::LoadRecord(report::TRepRecordReader& reader) {
    ClearDeferred();
    TfrMXScriptDataset::LoadRecord(reader);
    const QString name = reader.ReadString();
    // The name is read after the base record. SetProp SCRIPTSQLNAME then binds again and points
    // both companions at the binding.
    BindByName(name);
    ScriptSQLName = name;
    SetProp(QStringLiteral("SCRIPTSQLNAME"), name);
}

void TfrMXScriptTable::AfterLoad() {
    // The table stores no field list, so no lookup entries are ever
    // deferred; what remains is binding a table still unbound by its name.
    try {
        // Any error is swallowed, so a template still loads when no SQL object of the stored name
        // exists yet.
        SetProp(QStringLiteral("Active"), Deferred(QStringLiteral("Active")));
    } catch (...) {
    }
}

void TfrMXScriptTable::DesignerEdit() {
    dataset::TDataSet* ds = BoundDataSet();
    // Nothing is shown while the table is unbound.
    if (!ds)
        return;
    // The script's dataset is shown, never closed or changed: its fields
    // are the script's, and closing an in-memory dataset drops its rows.
    QList<report::TRepFieldInfo> fields = fieldInfos(*ds);
    // The editor gets the same list as both the fields and the available fields. Nothing read back
    // from it changes the dataset.
    const QList<report::TRepFieldInfo> available = fields;
    report::RepObjectEditors().EditFields(Name + QStringLiteral(" (") + ScriptSQLName + QLatin1Char(')'), fields,
                                          available, {}, true, false);
}

} // namespace tamsel::reports

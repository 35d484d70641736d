// The common frame of the report dataset components: properties, methods,
// the inspector's declarations, the companion report dataset, reading and
// writing the shared record pieces, after-load and the editors.
#include "reports/datasets/mxrepdataset.h"

#include "data/datamd.h"
#include "platform/report/repeval.h"
#include "platform/report/reptemplate.h"
#include "platform/sqldb/tablesql.h"
#include "reports/datasets/mxrepquery.h"
#include "platform/report/repeditors.h"
#include "reports/datasets/repdsfinder.h"

namespace tamsel::reports {

using namespace tamsel::dataset;
using report::TRepPropDecl;
using report::TRepPropKind;

namespace {

// Advantage table type names. A name's index is the integer that TableType stores and that
// Advantage query records write.
const QStringList kAdsTableTypes = {QStringLiteral("ttAdsCDX"), QStringLiteral("ttAdsNTX"), QStringLiteral("ttAdsADT")};

// A type name, trimmed and matched exactly, gives its index: "ttAdsNTX" gives 1. Anything else
// falls back to toInt, so "2" gives 2 and unknown text gives 0.
int tableTypeOf(const QVariant& v) {
    const int byName = kAdsTableTypes.indexOf(v.toString().trimmed());
    if (byName >= 0)
        return byName;
    return v.toInt();
}

} // namespace

// The wrapped dataset's provider: the layer's reading, preceded by what the
// component does before every open (its before-open handler).
class TMxRepDataSet::TProvider : public sqldb::SqlProvider {
public:
    // The provider reaches the connection through a callback into the owner's ResolveConnection
    // rather than holding a connection of its own.
    TProvider(TMxRepDataSet& owner, sqldb::SourceKind kind)
        : SqlProvider([&owner]() -> sqldb::Connection& { return owner.ResolveConnection(); }, kind), o_(owner) {}
    // Each open first lets the component apply its index, parameters and scope, then reads the
    // rows, then retypes BCD columns on the rows just loaded.
    void openDataSet(TDataSet& ds) override {
        o_.BeforeOpen();
        SqlProvider::openDataSet(ds);
        o_.AfterLoadRows();
    }

private:
    // Back-reference to the component that owns this provider. The owner detaches the provider
    // from its dataset in its destructor.
    TMxRepDataSet& o_;
};

// Tables and queries differ in source kind. Oracle datasets are made read-only and skip parameter
// parsing.
TMxRepDataSet::TMxRepDataSet(TRepDsLayer layer, TRepDsKind kind) : layer_(layer), kind_(kind) {
    NoUndo = true;
    const bool table = kind == TRepDsKind::Table;
    provider_ = std::make_unique<TProvider>(*this, table ? sqldb::SourceKind::Table : sqldb::SourceKind::Query);
    dataSet_.setProvider(provider_.get());
    // Tables take their name as the command text; Oracle variables are declared, not parsed.
    dataSet_.setParamCheck(!table && layer != TRepDsLayer::Doa);
    dataSet_.setReadOnly(layer == TRepDsLayer::Doa);
    // Only queries get the SQL helper; query_ stays null for tables. The SQL, Params and
    // line-method paths are reached only through names that queries declare, or through the Query
    // kind check in DoMethod.
    if (!table)
        query_ = std::make_unique<TMxRepQuerySql>(*this);
}

// The helper is released and the provider detached first, so dataSet_ no longer points at the
// provider when provider_ is destroyed.
TMxRepDataSet::~TMxRepDataSet() {
    query_.reset();
    dataSet_.setProvider(nullptr);
}

// Matches case-insensitively against PropertyNames; callers pass the name already uppercased. Each
// subclass's list decides which properties this frame handles.
bool TMxRepDataSet::Has(const QString& upperName) const {
    for (const QString& n : PropertyNames())
        if (n.toUpper() == upperName)
            return true;
    return false;
}

// ---- properties ------------------------------------------------------------

void TMxRepDataSet::SetProp(const QString& name, const QVariant& value) {
    // The base class always sees the write. NAME, and any name this dataset does not declare, end
    // there.
    TRepNonVisualObject::SetProp(name, value);
    const QString n = name.toUpper();
    if (n == QLatin1String("NAME") || !Has(n))
        return;
    const QString text = value.toString();
    Guarded([&] {
        if (n == QLatin1String("ACTIVE")) {
            SetActive(report::RepToBool(value), Report() && Report()->Preparing());
        } else if (n == ConnectionProperty().toUpper()) {
            SetConnectionName(text);
        } else if (n == QLatin1String("FILTER")) {
            dataSet_.setFilter(text);
            // Filtering is switched on only for non-blank text, so setting "  " leaves the dataset
            // unfiltered.
            dataSet_.setFiltered(!text.trimmed().isEmpty());
        } else if (n == QLatin1String("ENABLEBCD")) {
            enableBCD_ = report::RepToBool(value);
        } else if (n == QLatin1String("INDEXNAME")) {
            indexName_ = text.trimmed();
            // On a closed dataset the index is applied at the next open, by BeforeOpen.
            if (dataSet_.active())
                ApplyIndexName();
        } else if (n == QLatin1String("INDEXFIELDNAMES")) {
            // Index field names replace any index name; an empty indexName_ makes ApplyIndexName
            // skip index selection at the next open.
            indexName_.clear();
            dataSet_.setIndexFieldNames(text);
        } else if (n == QLatin1String("MASTERSOURCE") || n == QLatin1String("DATASOURCE") ||
                   n == QLatin1String("MASTER")) {
            SetMaster(text);
        } else if (n == QLatin1String("MASTERFIELD")) {
            masterFieldsText_ = text;
            // Re-links with the stored master name so that the new field list takes effect.
            SetMaster(masterName_);
        } else if (n == QLatin1String("TABLENAME")) {
            SetTableName(text);
        } else if (n == QLatin1String("SQL")) {
            query_->SetText(text);
        } else if (n == QLatin1String("SCOPED")) {
            scoped_ = report::RepToBool(value);
            // Scope changes apply at once. ApplyScope does nothing outside the Advantage layer.
            ApplyScope();
        } else if (n == QLatin1String("SEQUENCED")) {
            sequenced_ = report::RepToBool(value);
        } else if (n == QLatin1String("SCOPEBEGIN")) {
            scopeBegin_ = text;
            ApplyScope();
        } else if (n == QLatin1String("SCOPEEND")) {
            scopeEnd_ = text;
            ApplyScope();
        } else if (n == QLatin1String("TABLETYPE") || n == QLatin1String("SOURCETABLETYPE")) {
            tableType_ = tableTypeOf(value);
        } else if (n == QLatin1String("STRINGFIELDSONLY")) {
            dataSet_.setStringFieldsOnly(report::RepToBool(value));
        }
    });
}

QVariant TMxRepDataSet::GetProp(const QString& name) {
    QVariant v = TRepNonVisualObject::GetProp(name);
    const QString n = name.toUpper();
    // A non-null value from the base class wins. Only names this dataset declares fall through to
    // the cases below.
    if (!v.isNull() || !Has(n))
        return v;
    const bool open = dataSet_.active();
    if (n == QLatin1String("ACTIVE")) return open;
    if (n == ConnectionProperty().toUpper())
        return ConnectionValue();
    // A closed dataset reports its persistent field count instead of 0.
    if (n == QLatin1String("FIELDCOUNT")) return open ? dataSet_.fieldCount() : dataSet_.persistentFields().count();
    if (n == QLatin1String("FILTER")) return dataSet_.filter();
    // A closed dataset reads as at EOF and empty, with RecordCount 0.
    if (n == QLatin1String("EOF")) return !open || dataSet_.eof();
    if (n == QLatin1String("RECORDCOUNT")) return open ? dataSet_.recordCount() : 0;
    if (n == QLatin1String("ISEMPTY")) return !open || dataSet_.isEmpty();
    if (n == QLatin1String("ENABLEBCD")) return enableBCD_;
    if (n == QLatin1String("INDEXNAME")) return indexName_;
    if (n == QLatin1String("INDEXFIELDNAMES")) return dataSet_.indexFieldNames();
    if (n == QLatin1String("MASTERSOURCE") || n == QLatin1String("DATASOURCE") || n == QLatin1String("MASTER"))
        return MasterReadName();
    if (n == QLatin1String("MASTERFIELD")) return masterFieldsText_;
    if (n == QLatin1String("TABLENAME")) return tableName_;
    if (n == QLatin1String("SQL")) return query_->Text();
    if (n == QLatin1String("SQL.COUNT")) return int(query_->Lines().size());
    if (n == QLatin1String("SCOPED")) return scoped_;
    if (n == QLatin1String("SEQUENCED")) return sequenced_;
    if (n == QLatin1String("SCOPEBEGIN")) return scopeBegin_;
    if (n == QLatin1String("SCOPEEND")) return scopeEnd_;
    if (n == QLatin1String("TABLETYPE") || n == QLatin1String("SOURCETABLETYPE")) return tableType_;
    if (n == QLatin1String("STRINGFIELDSONLY")) return dataSet_.stringFieldsOnly();
    return v;
}

QVariant TMxRepDataSet::DoMethod(const QString& name, const QVariant& a1, const QVariant& a2, const QVariant& a3) {
    // The base result is what is returned, unless a query line method supplies one. Navigation and
    // EXECSQL leave it unchanged.
    QVariant v = TRepNonVisualObject::DoMethod(name, a1, a2, a3);
    const QString n = name.toUpper();
    return Guarded([&]() -> QVariant {
        // GetIndexProperty with "Fields" returns the current value of the field named by the
        // second argument. An invalid value comes back as a null QVariant.
        if (n == QLatin1String("GETINDEXPROPERTY") && a1.toString().toUpper() == QLatin1String("FIELDS")) {
            const QVariant& value = dataSet_.fieldByName(a2.toString()).value();
            return value.isValid() ? value : QVariant();
        }
        if (n == QLatin1String("OPEN")) {
            Open();
        } else if (n == QLatin1String("CLOSE")) {
            dataSet_.close();
        } else if (n == QLatin1String("NEXT")) {
            dataSet_.next();
        } else if (n == QLatin1String("PRIOR")) {
            dataSet_.prior();
        } else if (n == QLatin1String("FIRST")) {
            dataSet_.first();
        } else if (n == QLatin1String("LAST")) {
            dataSet_.last();
        } else if (kind_ == TRepDsKind::Query) {
            // Line methods are tried only when the base class produced nothing.
            if (v.isNull())
                v = query_->DoLineMethod(n, a1, a2, a3);
            if (n == QLatin1String("EXECSQL")) {
                // The Advantage query runs with the values its parameters
                // last received; Oracle variables hold their own values.
                if (layer_ != TRepDsLayer::Ads && layer_ != TRepDsLayer::Doa)
                    query_->EvaluateParams();
                // Executes without opening for rows. Oracle and Advantage run with their
                // parameters as they are.
                dataSet_.execute();
            }
        }
        return v;
    });
}

void TMxRepDataSet::DeclareProps(QList<TRepPropDecl>& props) const {
    TRepNonVisualObject::DeclareProps(props);
    auto* self = const_cast<TMxRepDataSet*>(this);
    for (const QString& name : PropertyNames()) {
        const QString n = name.toUpper();
        TRepPropDecl d;
        d.Name = name;
        // The kind is chosen by name. Names that match none of these keep the declaration's
        // default kind.
        if (n == QLatin1String("ACTIVE") || n == QLatin1String("ENABLEBCD") || n == QLatin1String("SCOPED") ||
            n == QLatin1String("SEQUENCED") || n == QLatin1String("STRINGFIELDSONLY")) {
            d.Kind = TRepPropKind::Boolean;
        } else if (n == QLatin1String("FILTER") || n == QLatin1String("SCOPEBEGIN") || n == QLatin1String("SCOPEEND") ||
                   n == QLatin1String("MASTERFIELD")) {
            d.Kind = TRepPropKind::String;
        } else if (n == QLatin1String("FIELDS") || n == QLatin1String("MASTERFIELDS")) {
            d.Kind = TRepPropKind::Editor;
            // Field editors are offered only when a single object is selected.
            d.SingleObjectOnly = true;
        } else if (n == QLatin1String("PARAMS") || n == QLatin1String("SQL")) {
            d.Kind = TRepPropKind::Editor;
        } else if (n == ConnectionProperty().toUpper()) {
            d.Kind = TRepPropKind::Enumeration;
            // Connection names are listed only when a TDataMd instance exists; otherwise the
            // enumeration has no values.
            if (data::TDataMd::Instance()) {
                data::ListConnectionNames(d.Values, quint8(DriverType()), false);
                d.Values.sort();
            }
        } else if (n == QLatin1String("MASTERSOURCE") || n == QLatin1String("DATASOURCE")) {
            d.Kind = TRepPropKind::Enumeration;
            // Candidate masters come from VisibleDataSetNames, given this component's own dataset.
            d.Values = VisibleDataSetNames(Report(), &dataSet_);
        } else if (n == QLatin1String("MASTER")) {
            d.Kind = TRepPropKind::Enumeration;
            // An Oracle master may only be another Oracle query of the same report, the rule
            // SetMaster enforces. So only those are offered, by their dataset names.
            if (Report())
                for (const auto& o : Report()->DialogObjects())
                    if (auto* c = dynamic_cast<TMxRepDataSet*>(o.get());
                        c && c != this && c->Layer() == TRepDsLayer::Doa && c->Kind() == TRepDsKind::Query)
                        d.Values << c->DataSet().name;
            d.Values.sort(Qt::CaseInsensitive);
        } else if (n == QLatin1String("INDEXNAME")) {
            d.Kind = TRepPropKind::Enumeration;
            d.Values = IndexNames();
        } else if (n == QLatin1String("INDEXFIELDNAMES")) {
            d.Kind = TRepPropKind::Enumeration;
            // Offers the current index field names split on ';': "ID;NAME" gives two choices.
            // Nothing is offered while no table name is set.
            if (!tableName_.isEmpty())
                d.Values = dataSet_.indexFieldNames().split(QLatin1Char(';'), Qt::SkipEmptyParts);
        } else if (n == QLatin1String("TABLENAME")) {
            d.Kind = TRepPropKind::Enumeration;
            d.Values = self->TableNames();
        } else if (n == QLatin1String("TABLETYPE") || n == QLatin1String("SOURCETABLETYPE")) {
            d.Kind = TRepPropKind::Enumeration;
            d.Values = kAdsTableTypes;
            // Codes 0 to 2 match the indexes tableTypeOf returns for the names.
            d.Codes = {0, 1, 2};
        }
        props << d;
    }
}

// ---- references ------------------------------------------------------------

void TMxRepDataSet::SetCommand(const QString& text) {
    // While closed, the old field definitions are dropped so that the fields editor does not show
    // columns of the previous command.
    dataSet_.setCommandText(text);
    if (!dataSet_.active())
        dataSet_.fieldDefs().clear();
}

void TMxRepDataSet::SetMaster(const QString& name) {
    masterName_ = name.trimmed();
    // The master is looked up by reference name. An unknown name gives no master and clears the
    // link, but masterName_ keeps the name so MasterReadName still saves it.
    TDataSet* master = FindReferencedDataSet(Report(), masterName_);
    if (master && layer_ == TRepDsLayer::Doa) {
        TMxRepDataSet* c = ComponentOfDataSet(Report(), master);
        // masterName_ has already taken the new name when this throws.
        if (!c || c->Layer() != TRepDsLayer::Doa || c->Kind() != TRepDsKind::Query)
            throw report::ERepError(QStringLiteral("Неверное приведение типа: %1 не является запросом Oracle отчета").arg(name));
    }
    if (!master) {
        dataSet_.clearMaster();
    } else if (kind_ == TRepDsKind::Table) {
        if (masterFieldsText_.trimmed().isEmpty())
            dataSet_.clearMaster();
        else
            dataSet_.setMasterRange(master, masterFieldsText_);
    } else {
        // Queries link through parameters. Only Oracle passes its master field list; other layers
        // pass an empty string.
        dataSet_.setMasterParams(master, layer_ == TRepDsLayer::Doa ? masterFieldsText_ : QString());
    }
}

// The master's reference name; the name last given while it finds nothing
// (a dataset that is not there yet), so that saving keeps the link.
QString TMxRepDataSet::MasterReadName() const {
    // Oracle refers to the master by its dataset name, other layers by the report's reference
    // name.
    if (const TDataSet* m = dataSet_.master())
        return layer_ == TRepDsLayer::Doa ? m->name : DataSetReferenceName(Report(), m);
    return masterName_;
}

// ---- tables ----------------------------------------------------------------

QStringList TMxRepDataSet::IndexNames() const {
    // Empty when no table is set or when reading the indexes throws a std::exception. Unnamed
    // indexes are skipped.
    QStringList names;
    if (tableName_.isEmpty())
        return names;
    try {
        for (const TIndexDef& d : sqldb::TableIndexes(const_cast<TMxRepDataSet*>(this)->ResolveConnection(), tableName_))
            if (!d.name.isEmpty())
                names << d.name;
    } catch (const std::exception&) {
        return {};
    }
    return names;
}

QStringList TMxRepDataSet::TableNames() const {
    // Dbx and ADO list only while a connection is bound; BDE and Advantage
    // resolve the dataset's database name. On SQLite there are no table
    // files, so the Advantage file-type mask selects nothing.
    if ((layer_ == TRepDsLayer::Dbx || layer_ == TRepDsLayer::Ado) && !Attached())
        return {};
    if ((layer_ == TRepDsLayer::Bde || layer_ == TRepDsLayer::Ads) && databaseName_.isEmpty())
        return {};
    try {
        // Table names are sorted case-insensitively. Any std::exception from listing yields an
        // empty list.
        QStringList names = sqldb::ListTables(const_cast<TMxRepDataSet*>(this)->ResolveConnection());
        names.sort(Qt::CaseInsensitive);
        return names;
    } catch (const std::exception&) {
        return {};
    }
}

// Reads the table's index definitions afresh and selects the index by name.
void TMxRepDataSet::ApplyIndexName() {
    if (indexName_.isEmpty()) {
        if (!dataSet_.indexName().isEmpty())
            dataSet_.setIndexName(QString());
        return;
    }
    // Index definitions are read afresh on every call. All existing definitions are deleted one by
    // one from the front, then the fresh ones are added before the name is selected.
    const std::vector<TIndexDef> defs = sqldb::TableIndexes(ResolveConnection(), tableName_);
    while (!dataSet_.indexDefs().empty())
        dataSet_.deleteIndex(dataSet_.indexDefs().front().name);
    for (const TIndexDef& d : defs)
        dataSet_.addIndex(d);
    dataSet_.setIndexName(indexName_);
}

// An Advantage scope is a key range on the active index.
void TMxRepDataSet::ApplyScope() {
    if (layer_ != TRepDsLayer::Ads)
        return;
    if (!scoped_) {
        dataSet_.cancelRange();
        return;
    }
    // An empty bound becomes an empty key list: begin "A" with end "" gives setRange({"A"}, {}).
    auto bound = [](const QString& text) { return text.isEmpty() ? QVariantList() : QVariantList{text}; };
    dataSet_.setRange(bound(scopeBegin_), bound(scopeEnd_));
}

// Called by the provider before each open. Tables reapply their index; non-Oracle queries evaluate
// their parameters; the Advantage scope is applied last, on the index just set.
void TMxRepDataSet::BeforeOpen() {
    if (kind_ == TRepDsKind::Table) {
        ApplyIndexName();
    } else if (layer_ != TRepDsLayer::Doa) {
        query_->EvaluateParams();
    }
    ApplyScope();
}

// Applies only when no persistent fields are defined: a column loaded as ftBCD or ftFMTBcd becomes
// ftFloat.
void TMxRepDataSet::AfterLoadRows() {
    // Without BCD handling numeric columns are read as floats.
    if (!enableBCD_ && dataSet_.persistentFields().count() == 0)
        for (int i = 0; i < dataSet_.fieldCount(); ++i)
            if (dataSet_.field(i).dataType() == ftBCD || dataSet_.field(i).dataType() == ftFMTBcd)
                dataSet_.field(i).setDataType(ftFloat);
}

// ---- preparation -----------------------------------------------------------

QStringList TMxRepDataSet::CommonPropertyNames() const {
    // The order here is the inspector order. Dbx, for example, gets Active, the connection,
    // Fields, FieldCount, EOF, RecordCount and IsEmpty; Oracle gets Active, the connection,
    // FieldCount, Filter, EOF and RecordCount.
    QStringList names{QStringLiteral("Active"), ConnectionProperty()};
    if (layer_ != TRepDsLayer::Doa)
        names << QStringLiteral("Fields");
    names << QStringLiteral("FieldCount");
    if (layer_ != TRepDsLayer::Dbx)
        names << QStringLiteral("Filter");
    names << QStringLiteral("EOF") << QStringLiteral("RecordCount");
    if (layer_ != TRepDsLayer::Doa)
        names << QStringLiteral("IsEmpty");
    if (layer_ == TRepDsLayer::Ado)
        names << QStringLiteral("EnableBCD");
    return names;
}

QStringList TMxRepDataSet::QueryPropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("DataSource") << QStringLiteral("Params") << QStringLiteral("SQL")
                                 << QStringLiteral("SQL.Count");
}

// Does nothing on an open dataset. The master is resolved first, so a missing master raises an
// error instead of opening the rows unlinked.
void TMxRepDataSet::OpenForReport() {
    if (!dataSet_.active()) {
        ResolveMasterForReport();
        SetActive(true, true);
    }
}

void TMxRepDataSet::BeforePrepare() {
    // Records the open state and the wanted state before preparing, so that AfterPrepare can
    // restore them.
    beforePreparing_ = TBeforePreparing{dataSet_.active(), wantActive_};
    if (!wantActive_)
        return;
    // Opened again so that parameters take this run's values.
    dataSet_.close();
    ResolveMasterForReport();
    SetActive(true, true);
}

void TMxRepDataSet::AfterPrepare() {
    // Runs only after a BeforePrepare. The saved state is consumed, so a second call does nothing.
    if (!beforePreparing_)
        return;
    const TBeforePreparing before = *beforePreparing_;
    beforePreparing_.reset();
    wantActive_ = before.wanted;
    // Closes only a dataset that preparing opened. A failed close is ignored.
    if (!before.active && dataSet_.active()) {
        try {
            dataSet_.close();
        } catch (const std::exception&) {
        }
    }
}

void TMxRepDataSet::ResolveMasterForReport() {
    if (masterName_.isEmpty())
        return;
    // A master that is not there would leave the rows unlinked: every row
    // of this dataset for every master row, or only the master's rows.
    if (!FindReferencedDataSet(Report(), masterName_))
        throw ERepDataSetError(QStringLiteral("%1: нет набора данных \"%2\", названного в %3")
                                   .arg(Name, masterName_, kind_ == TRepDsKind::Table
                                                               ? QStringLiteral("MasterSource")
                                                               : layer_ == TRepDsLayer::Doa ? QStringLiteral("Master")
                                                                                            : QStringLiteral("DataSource")));
    // Links again now that the master is known to exist.
    SetMaster(masterName_);
}

// ---- record pieces ---------------------------------------------------------

void TMxRepDataSet::ReadFilter(report::TRepRecordReader& r) {
    // Same rule as the Filter property: blank text leaves filtering off.
    const QString text = r.ReadString();
    dataSet_.setFilter(text);
    dataSet_.setFiltered(!text.trimmed().isEmpty());
}

void TMxRepDataSet::ReadMasterName(report::TRepRecordReader& r, const QString& key) {
    const QString name = r.ReadString();
    // The name is kept as a deferred value for AfterLoad, when every report object exists. It is
    // also applied now, which only records the name if the master has not been loaded yet.
    PutDeferred(key, name);
    SetProp(key, name);
}

// The open flag is only deferred here; FinishRead and AfterLoad apply it.
void TMxRepDataSet::ReadOpenFlag(report::TRepRecordReader& r) { PutDeferred(QStringLiteral("Active"), r.ReadBool()); }

void TMxRepDataSet::FinishRead() {
    // The requested state is kept even if opening fails. Open errors are swallowed so that loading
    // goes on.
    wantActive_ = Deferred(QStringLiteral("Active")).toBool();
    try {
        if (wantActive_)
            dataSet_.open();
        else
            dataSet_.close();
    } catch (const std::exception&) {
    }
}

void TMxRepDataSet::SaveQueryRecord(report::TRepRecordWriter& w) {
    // Dbx keeps the minor version it has, Ado writes 2 and the rest write 1. The pieces below must
    // follow LoadQueryRecord's read order.
    if (layer_ != TRepDsLayer::Dbx)
        VersionMinor = layer_ == TRepDsLayer::Ado ? 2 : 1;
    w.WriteString(ConnectionValue());
    if (layer_ != TRepDsLayer::Dbx)
        WriteFilter(w);
    w.WriteString(MasterReadName());
    w.WriteLines(query_->Lines());
    if (layer_ == TRepDsLayer::Ads)
        w.WriteInteger(tableType_);
    WriteOpenFlag(w);
    if (layer_ == TRepDsLayer::Ado)
        w.WriteBool(enableBCD_);
    WriteFields(w);
    query_->WriteParams(w);
}

void TMxRepDataSet::LoadQueryRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        if (layer_ != TRepDsLayer::Dbx)
            ReadFilter(r);
        ReadMasterName(r, QStringLiteral("DataSource"));
        query_->SetLines(r.ReadLines());
        if (layer_ == TRepDsLayer::Ads)
            tableType_ = r.ReadInteger();
        ReadOpenFlag(r);
        // Only Ado records newer than kAdoLastVersionWithoutBCD carry the EnableBCD flag; Ado
        // writes minor version 2.
        if (layer_ == TRepDsLayer::Ado && RecordVersion() > kAdoLastVersionWithoutBCD)
            SetProp(QStringLiteral("EnableBCD"), r.ReadBool());
        // Only BDE passes the record version to ReadFields; other layers pass -1.
        ReadFields(r, layer_ == TRepDsLayer::Bde ? RecordVersion() : -1);
        query_->ReadParams(r);
        FinishRead();
    });
}

void TMxRepDataSet::SaveTableRecord(report::TRepRecordWriter& w) {
    // Table records follow the same versioning; the write order matches LoadTableRecord.
    VersionMinor = layer_ == TRepDsLayer::Ado ? 2 : 1;
    w.WriteString(ConnectionValue());
    WriteFilter(w);
    w.WriteString(indexName_);
    w.WriteString(masterFieldsText_);
    w.WriteString(MasterReadName());
    w.WriteString(tableName_);
    WriteOpenFlag(w);
    if (layer_ == TRepDsLayer::Ado)
        w.WriteBool(enableBCD_);
    WriteFields(w);
}

void TMxRepDataSet::LoadTableRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        ReadFilter(r);
        indexName_ = r.ReadString();
        masterFieldsText_ = r.ReadString();
        ReadMasterName(r, QStringLiteral("MasterSource"));
        SetTableName(r.ReadString());
        ReadOpenFlag(r);
        if (layer_ == TRepDsLayer::Ado && RecordVersion() > kAdoLastVersionWithoutBCD)
            SetProp(QStringLiteral("EnableBCD"), r.ReadBool());
        ReadFields(r, layer_ == TRepDsLayer::Bde ? RecordVersion() : -1);
        FinishRead();
    });
}

void TMxRepDataSet::GuardedRead(const std::function<void()>& read) {
    // Deferred values are cleared so that nothing from an earlier read leaks into this one.
    ClearDeferred();
    Renamed(); // the reader sets the name without a property write

    try {
        read();
    } catch (const report::ERepError&) {
        throw;
    } catch (const std::exception& e) {
        throw report::ERepError(report::ErrorText(e));
    }
}

// ---- after-load --------------------------------------------------------------

void TMxRepDataSet::AfterLoad() {
    // The same key that ReadMasterName stored the name under, chosen by kind and layer.
    const QString masterKey = kind_ == TRepDsKind::Table         ? QStringLiteral("MasterSource")
                              : layer_ == TRepDsLayer::Doa ? QStringLiteral("Master")
                                                           : QStringLiteral("DataSource");
    const QVariant master = Deferred(masterKey);
    if (master.isValid())
        SetProp(masterKey, master);
    auto active = [this] {
        const QVariant a = Deferred(QStringLiteral("Active"));
        if (a.isValid())
            SetProp(QStringLiteral("Active"), a);
    };
    // Deferred keys starting with '.' name lookup fields: ".CUSTNAME" with the value "Customers"
    // binds field CUSTNAME to the dataset the report finds under that name.
    auto lookups = [this] {
        for (const auto& entry : DeferredValues()) {
            if (!entry.first.startsWith(QLatin1Char('.')))
                continue;
            const QString field = entry.first.mid(1);
            if (dataSet_.persistentFields().indexOf(field) < 0)
                continue; // no such field: the entry is skipped
            dataSet_.setLookupDataSet(field, FindReferencedDataSet(Report(), entry.second.toString()));
        }
    };
    // The rest ends silently at its first error.
    try {
        // Dbx and Ado take a deferred "DataBase" value as their connection.
        if (layer_ == TRepDsLayer::Dbx || layer_ == TRepDsLayer::Ado) {
            const QVariant db = Deferred(QStringLiteral("DataBase"));
            if (db.isValid())
                SetProp(ConnectionProperty(), db);
        }
        // The order differs by layer: Oracle applies Active before binding lookups, the others
        // bind lookups first.
        if (layer_ == TRepDsLayer::Doa) {
            active();
            lookups();
        } else {
            lookups();
            active();
        }
    } catch (const std::exception&) {
    }
}

// ---- editors ---------------------------------------------------------------

void TMxRepDataSet::RunFieldsEditor() {
    // The fields the dataset could add: those of its last open, or of an
    // open tried now (the designer's placeholders stand for parameters).
    const bool wasOpen = dataSet_.active();
    // Errors from the trial open are ignored; the available list then comes from whatever field
    // definitions exist.
    if (!wasOpen) {
        try {
            SetActive(true, false);
        } catch (const std::exception&) {
        }
    }
    const QList<report::TRepFieldInfo> available = FieldDefInfos(dataSet_.fieldDefs());
    // Closed after the definitions are taken. wantActive_ is put back to the state it had before
    // the trial open.
    dataSet_.close();
    wantActive_ = wasOpen;
    QList<report::TRepFieldInfo> fields = FieldDefInfos(dataSet_.persistentFields());
    // Persistent fields are replaced only on confirmation, but the report is marked modified
    // either way.
    if (report::RepObjectEditors().EditFields(Name, fields, available, VisibleDataSetNames(Report(), &dataSet_), false,
                                              layer_ != TRepDsLayer::Dbx))
        SetPersistentFields(fields);
    if (Report())
        Report()->Modified();
    // Reopens only a dataset that was open before the editor ran.
    if (wasOpen)
        Open();
}

void TMxRepDataSet::DesignerEdit() { RunFieldsEditor(); }

// Returns false for names not declared or without an editor here, leaving them to the caller.
bool TMxRepDataSet::EditProperty(const QString& name) {
    const QString n = name.toUpper();
    if (!Has(n))
        return false;
    if (n == QLatin1String("FIELDS")) {
        RunFieldsEditor();
        return true;
    }
    if (n == QLatin1String("MASTERFIELDS")) {
        RunMasterFieldsEditor();
        return true;
    }
    if (n == QLatin1String("PARAMS")) {
        // Oracle queries edit their declared variables instead of parsed parameters.
        if (layer_ == TRepDsLayer::Doa)
            RunVariablesEditor();
        else
            query_->RunParamsEditor();
        return true;
    }
    if (n == QLatin1String("SQL")) {
        query_->RunSqlEditor();
        return true;
    }
    return false;
}

// ---- the companion report dataset -------------------------------------------

void TMxRepDataSet::TCompanion::First() {
    // Navigation runs inside Guarded, as the DoMethod navigation calls do.
    o_.Guarded([this] { o_.dataSet_.first(); });
}

void TMxRepDataSet::TCompanion::Next() {
    o_.Guarded([this] { o_.dataSet_.next(); });
}

// A closed dataset counts as having reached its end.
bool TMxRepDataSet::TCompanion::Eof() const { return !o_.dataSet_.active() || o_.dataSet_.eof(); }
QStringList TMxRepDataSet::TCompanion::FieldNames() const { return o_.dataSet_.fieldNames(); }
bool TMxRepDataSet::TCompanion::HasField(const QString& name) const { return o_.dataSet_.findField(name) != nullptr; }

// An unknown field name throws ERepError; an invalid value comes back as a null QVariant.
QVariant TMxRepDataSet::TCompanion::FieldValue(const QString& name) const {
    const TField* f = o_.dataSet_.findField(name);
    if (!f)
        throw report::ERepError(QStringLiteral("Поле '%1' не найдено в %2").arg(name, o_.Name));
    // A lookup or calculated field may fail to compute.
    return o_.Guarded([f]() -> QVariant {
        const QVariant& v = f->value();
        return v.isValid() ? v : QVariant();
    });
}

} // namespace tamsel::reports

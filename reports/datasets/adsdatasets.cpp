// The Advantage report table and query (records of minor version 1). Their
// connection name is the dataset's database name itself; scopes are key
// ranges on the active index.
//
//   table: connection, table name, filter, index name, master name, master
//          fields, scoped, sequenced, scope begin, scope end, integer table
//          type, open, persistent fields
//   query: connection, filter, data-source name, SQL lines, integer source
//          table type, open, persistent fields, parameters (so the designer
//          does not offer the query's scope settings: a save would drop them)
#include "reports/datasets/repdsclasses.h"

namespace tamsel::reports {

namespace {
const QStringList kScopeProperties = {QStringLiteral("Scoped"), QStringLiteral("Sequenced"),
                                      QStringLiteral("ScopeBegin"), QStringLiteral("ScopeEnd")};
}

QStringList TfrMXADSTable::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("IndexName") << QStringLiteral("MasterSource")
                                 << QStringLiteral("MasterFields") << QStringLiteral("TableName") << kScopeProperties
                                 << QStringLiteral("TableType");
}

void TfrMXADSTable::SaveRecord(report::TRepRecordWriter& w) {
    VersionMinor = 1;
    w.WriteString(ConnectionValue());
    w.WriteString(tableName_);
    WriteFilter(w);
    w.WriteString(indexName_);
    w.WriteString(MasterReadName());
    w.WriteString(masterFieldsText_);
    w.WriteBool(scoped_);
    w.WriteBool(sequenced_);
    w.WriteString(scopeBegin_);
    w.WriteString(scopeEnd_);
    w.WriteInteger(tableType_);
    WriteOpenFlag(w);
    WriteFields(w);
}

void TfrMXADSTable::LoadRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        SetTableName(r.ReadString());
        ReadFilter(r);
        indexName_ = r.ReadString();
        ReadMasterName(r, QStringLiteral("MasterSource"));
        masterFieldsText_ = r.ReadString();
        SetMaster(masterName_); // the link needs the master fields read after the name
        scoped_ = r.ReadBool();
        sequenced_ = r.ReadBool();
        scopeBegin_ = r.ReadString();
        scopeEnd_ = r.ReadString();
        tableType_ = r.ReadInteger();
        ReadOpenFlag(r);
        ReadFields(r);
        FinishRead();
    });
}

QStringList TfrMXADSQuery::PropertyNames() const {
    return QueryPropertyNames() << kScopeProperties << QStringLiteral("SourceTableType");
}

void TfrMXADSQuery::DeclareProps(QList<report::TRepPropDecl>& props) const {
    TfrMXADSDataset::DeclareProps(props);
    props.removeIf([](const report::TRepPropDecl& d) { return kScopeProperties.contains(d.Name); });
}

void TfrMXADSQuery::SaveRecord(report::TRepRecordWriter& w) { SaveQueryRecord(w); }
void TfrMXADSQuery::LoadRecord(report::TRepRecordReader& r) { LoadQueryRecord(r); }

} // namespace tamsel::reports

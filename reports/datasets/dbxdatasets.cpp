// The dbExpress report table and query. Their records leave the minor
// version as it is (0 for a new object).
//
//   table: connection, table name, index name, index field names, master
//          fields, master name, open, persistent fields
//   query: connection, data-source name, SQL lines, open, persistent
//          fields, parameters
#include "reports/datasets/repdsclasses.h"

namespace tamsel::reports {

QStringList TfrMXDBXTable::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("IndexName") << QStringLiteral("IndexFieldNames")
                                 << QStringLiteral("MasterFields") << QStringLiteral("MasterSource")
                                 << QStringLiteral("TableName");
}

void TfrMXDBXTable::SaveRecord(report::TRepRecordWriter& w) {
    w.WriteString(ConnectionValue());
    w.WriteString(tableName_);
    w.WriteString(indexName_);
    w.WriteString(DataSet().indexFieldNames());
    w.WriteString(masterFieldsText_);
    w.WriteString(MasterReadName());
    WriteOpenFlag(w);
    WriteFields(w);
}

void TfrMXDBXTable::LoadRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        SetTableName(r.ReadString());
        indexName_ = r.ReadString();
        DataSet().setIndexFieldNames(r.ReadString());
        masterFieldsText_ = r.ReadString();
        ReadMasterName(r, QStringLiteral("MasterSource"));
        ReadOpenFlag(r);
        ReadFields(r);
        FinishRead();
    });
}

QStringList TfrMXDBXQuery::PropertyNames() const {
    return QueryPropertyNames();
}

void TfrMXDBXQuery::SaveRecord(report::TRepRecordWriter& w) { SaveQueryRecord(w); }
void TfrMXDBXQuery::LoadRecord(report::TRepRecordReader& r) { LoadQueryRecord(r); }

} // namespace tamsel::reports

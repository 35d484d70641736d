// The BDE report table and query (records of minor version 1). They store
// the dataset's database name and are the only members that read the older
// forms of the persistent-fields list.
//
//   table: database name, filter, index name, master fields, master name,
//          table name, open, persistent fields
//   query: database name, filter, data-source name, SQL lines, open,
//          persistent fields, parameters
#include "reports/datasets/repdsclasses.h"

namespace tamsel::reports {

QStringList TfrMXBDETable::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("IndexName") << QStringLiteral("MasterFields")
                                 << QStringLiteral("MasterSource") << QStringLiteral("TableName");
}

void TfrMXBDETable::SaveRecord(report::TRepRecordWriter& w) {
    VersionMinor = 1;
    w.WriteString(ConnectionValue());
    WriteFilter(w);
    w.WriteString(indexName_);
    w.WriteString(masterFieldsText_);
    w.WriteString(MasterReadName());
    w.WriteString(tableName_);
    WriteOpenFlag(w);
    WriteFields(w);
}

void TfrMXBDETable::LoadRecord(report::TRepRecordReader& r) {
    GuardedRead([&] {
        ReadConnection(r);
        ReadFilter(r);
        indexName_ = r.ReadString();
        masterFieldsText_ = r.ReadString();
        ReadMasterName(r, QStringLiteral("MasterSource"));
        SetTableName(r.ReadString());
        ReadOpenFlag(r);
        ReadFields(r, RecordVersion());
        FinishRead();
    });
}

QStringList TfrMXBDEQuery::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("DataSource") << QStringLiteral("Params") << QStringLiteral("SQL")
                                 << QStringLiteral("SQL.Count");
}

void TfrMXBDEQuery::SaveRecord(report::TRepRecordWriter& w) { SaveQueryRecord(w); }
void TfrMXBDEQuery::LoadRecord(report::TRepRecordReader& r) { LoadQueryRecord(r); }

} // namespace tamsel::reports

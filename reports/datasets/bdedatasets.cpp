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

void TfrMXBDETable::SaveRecord(report::TRepRecordWriter& w) { SaveTableRecord(w); }
void TfrMXBDETable::LoadRecord(report::TRepRecordReader& r) { LoadTableRecord(r); }

QStringList TfrMXBDEQuery::PropertyNames() const {
    return QueryPropertyNames();
}

void TfrMXBDEQuery::SaveRecord(report::TRepRecordWriter& w) { SaveQueryRecord(w); }
void TfrMXBDEQuery::LoadRecord(report::TRepRecordReader& r) { LoadQueryRecord(r); }

} // namespace tamsel::reports

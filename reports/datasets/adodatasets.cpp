// The ADO report table and query. They write minor version 2; only records
// of minor version 2 and later carry the EnableBCD byte after the open flag.
//
//   table: connection, filter, index name, master fields, master name,
//          table name (the command text), open, [EnableBCD], persistent fields
//   query: connection, filter, data-source name, SQL lines, open,
//          [EnableBCD], persistent fields, parameters
#include "reports/datasets/repdsclasses.h"

namespace tamsel::reports {

QStringList TMxfrADOTable::PropertyNames() const {
    return CommonPropertyNames() << QStringLiteral("IndexName") << QStringLiteral("MasterFields")
                                 << QStringLiteral("MasterSource") << QStringLiteral("TableName");
}

void TMxfrADOTable::SaveRecord(report::TRepRecordWriter& w) { SaveTableRecord(w); }
void TMxfrADOTable::LoadRecord(report::TRepRecordReader& r) { LoadTableRecord(r); }

QStringList TMxfrADOQuery::PropertyNames() const {
    return QueryPropertyNames();
}

void TMxfrADOQuery::SaveRecord(report::TRepRecordWriter& w) { SaveQueryRecord(w); }
void TMxfrADOQuery::LoadRecord(report::TRepRecordReader& r) { LoadQueryRecord(r); }

} // namespace tamsel::reports

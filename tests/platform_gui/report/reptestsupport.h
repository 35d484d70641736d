// Fixtures of the report engine tests: datasets made from text tables, and
// prepared pages dumped as text for golden comparisons.
#pragma once

#include "platform/report/repdataset.h"
#include "platform/report/repprepared.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <ostream>
#include <vector>

#include "support/qtprint.h"

namespace tamsel::test {

// Rows in memory. Values are texts, integers, reals or Null as given.
class TTableDataSet : public report::TRepDataSet {
public:
    TTableDataSet(QStringList fields, QList<QVariantList> rows) : fields_(std::move(fields)), rows_(std::move(rows)) {}
    void Open() override { ++opens; }
    void First() override { row_ = 0; }
    void Next() override { ++row_; }
    bool Eof() const override { return row_ >= rows_.size(); }
    QStringList FieldNames() const override { return fields_; }
    QVariant FieldValue(const QString& name) const override;

    int opens = 0;

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    int row_ = 0;
};

// A data file: blocks of "# dataset NAME", a line of field names separated
// by ";" and one line per row. A value that reads as an integer or a real
// becomes one; an empty value is Null. The datasets are registered as
// TEST.NAME for as long as the returned objects live.
std::vector<std::unique_ptr<TTableDataSet>> LoadTestDataSets(const QString& text);

// Every page and object: kind, name, position and size (rounded to 0.1),
// the text (line breaks shown as "|"), visibility and check marks.
QString DumpPrepared(const report::TRepPreparedReport& report);

} // namespace tamsel::test

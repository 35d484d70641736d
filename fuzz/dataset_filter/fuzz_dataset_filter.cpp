// Feeds arbitrary text to the filter parser and evaluator of a small
// in-memory dataset (and to the SQL parameter scanner, which reads the same
// kind of outside text). Errors are expected; crashes, hangs and sanitizer
// reports are not.
#include "platform/dataset/dataset.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <cstdint>

using namespace tamsel::dataset;

static TDataSet& sample() {
    static TDataSet* ds = [] {
        auto* d = new TDataSet;
        d->fieldDefs().add("ID", ftInteger);
        d->fieldDefs().add("NAME", ftString);
        d->fieldDefs().add("PRICE", ftCurrency);
        d->fieldDefs().add("BORN", ftDate);
        d->fieldDefs().add("FLAG", ftBoolean);
        d->fieldDefs().add("DATA", ftBlob);
        d->createDataSet();
        const QVariant rows[][6] = {
            {1, "anna", 10.5, QDate(1990, 1, 5), true, QByteArray("\x00\x01", 2)},
            {2, "Boris", QVariant(), QDate(1985, 6, 1), false, QVariant()},
            {QVariant(), "", -3.25, QVariant(), QVariant(), QByteArray("x")},
        };
        for (const auto& r : rows) {
            d->append();
            for (int i = 0; i < 6; ++i) d->field(i).setValue(r[i]);
            d->post();
        }
        return d;
    }();
    return *ds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const TSqlDialect d : {TSqlDialect::Postgres, TSqlDialect::PostgresBackslashes, TSqlDialect::Sqlite}) {
        // Every placeholder stands where the scan says, once each.
        const TSQLParamScan scan = ScanSQLParams(text, d);
        if (scan.placeholderOffsets.size() != scan.placeholderParams.size())
            __builtin_trap();
        for (const qsizetype at : scan.placeholderOffsets)
            if (at >= scan.positionalText.size() || scan.positionalText[at] != QLatin1Char('?'))
                __builtin_trap();
    }
    TDataSet& ds = sample();
    try {
        ds.setFilter(text);
        ds.setFiltered(true);
        for (ds.first(); !ds.eof(); ds.next()) (void)ds.field(0).value();
    } catch (const DatasetError&) {
    }
    ds.setFiltered(false);
    return 0;
}

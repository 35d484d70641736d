/*
 * Gives the cube tests their inputs and readers. It builds datasets either loaded at once or
 * filled through a provider each time they open, and marks a cube's fields as dimensions and
 * summaries. It reads member captions and aggregate cells back, encodes 32-bit integers for
 * hand-built streams and turns engine exceptions into comparable messages. It also fills SQLite
 * tables row by row. Engine failures surface either as thrown exceptions or, for the SQLite
 * helpers, as failed gtest assertions.
 */
#include "cubefixture.h"

#include "olap/engine/cubeerrors.h"

#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sqlite3.h>

using namespace tamsel;

namespace cubetest {

// Field definitions must exist before beginLoad, and each row's cell i goes to column i; a row
// shorter than the column list leaves its remaining cells untouched.
std::unique_ptr<dataset::TDataSet> MakeDataSet(const std::vector<Column>& columns,
                                               const std::vector<QVariantList>& rows, const QString& name) {
    auto ds = std::make_unique<dataset::TDataSet>();
    ds->name = name;
    for (const Column& c : columns)
        ds->fieldDefs().add(c.name, c.type);
    ds->beginLoad();
    for (const QVariantList& row : rows) {
        QVariant* cells = ds->appendLoadRow();
        for (qsizetype i = 0; i < row.size(); ++i)
            cells[i] = row[i];
    }
    ds->endLoad();
    return ds;
}

ProvidedDataSet::ProvidedDataSet(const std::vector<Column>& columns, const std::vector<QVariantList>& rows,
                                 const QString& name)
    : columns_(columns), rows_(rows) {
    this->name = name;
    // The provider only gets at the columns, the rows and the open counter through this back
    // pointer, so it is set before the provider is installed.
    provider_.owner = this;
    setProvider(&provider_);
}

void ProvidedDataSet::Provider::openDataSet(dataset::TDataSet& ds) {
    // The counter goes up before the failOpen check, so refused opens are counted too.
    ++owner->opens;
    if (owner->failOpen)
        throw dataset::DatasetError(QStringLiteral("connection refused"));
    // The definitions are cleared on each open so that reopening the same dataset does not add its
    // columns a second time.
    ds.fieldDefs().clear();
    for (const Column& c : owner->columns_)
        ds.fieldDefs().add(c.name, c.type);
    ds.beginLoad();
    for (const QVariantList& row : owner->rows_) {
        QVariant* cells = ds.appendLoadRow();
        for (qsizetype i = 0; i < row.size(); ++i)
            cells[i] = row[i];
    }
}

void Classify(olap::THierCube& cube, dataset::TDataSet& ds, const QStringList& dimensions, const QStringList& facts) {
    // Fields enter the dimension map before they are classified, and every dimension goes to the
    // row group; only Build activates the cube.
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(&ds);
    cube.UpdateDimensionMap();
    for (const QString& d : dimensions)
        cube.UseFieldAsDimension(d, olap::dgRow);
    for (const QString& f : facts)
        cube.UseFieldAsSummary(f);
}

void Build(olap::THierCube& cube, dataset::TDataSet& ds, const QStringList& dimensions, const QStringList& facts) {
    Classify(cube, ds, dimensions, facts);
    cube.SetActive(true);
}

void SetLookup(olap::THierCube& cube, const QString& field, dataset::TDataSet* lookup) {
    olap::TDimSum* d = cube.DimensionMap.FindByFieldName(field);
    // The lookup dataset must have columns named ID, NAME and PARENT, as MakeDataSet's lookup in
    // the cube tests does.
    d->SetLookupDataSet(lookup);
    d->ID_Field = "ID";
    d->Name_Field = "NAME";
    d->ParentID_Field = "PARENT";
}

QStringList Captions(const olap::THierCube& cube, int dimension) {
    QStringList out;
    const olap::TDimension* d = cube.GetDimension(dimension);
    for (int i = 0; i < d->GetMemberCount(); ++i)
        out << d->GetMemberCaption(i);
    return out;
}

// Totals are computed before the view is handed back, so Cell can read from it at once.
std::unique_ptr<olap::TCubeView> ViewOver(olap::THierCube& cube, const std::vector<int>& active) {
    auto view = std::make_unique<olap::TCubeView>(&cube);
    view->SetActiveDimensions(active);
    view->ComputeTotals();
    return view;
}

double Cell(olap::TCubeView& view, const std::vector<int>& v, int function, int fact) {
    double value = 0;
    // A cell with no value comes back as NaN rather than 0, so tests can tell an empty cell from a
    // zero sum.
    if (!view.GetAggregateValue(fact, v, value, function))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

QByteArray Int32(qint32 v) {
    char b[4];
    // Writes the value least significant byte first, so Int32(5) gives the bytes 05 00 00 00.
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// Only engine exceptions are caught; any other exception passes through to the test.
QString FailureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const tamsel::olap::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no failure");
}

void ExecSql(sqlite3* db, const QString& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK) << error;
}

void InsertRows(sqlite3* db, const QString& table, const std::vector<QVariantList>& rows) {
    if (rows.empty())
        return;
    QStringList marks;
    // The placeholder count comes from the first row, so every row must have the same number of
    // cells.
    for (qsizetype i = 0; i < rows.front().size(); ++i)
        marks << "?";
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("insert into %1 values (%2)").arg(table, marks.join(", ")).toUtf8();
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    ExecSql(db, "begin");
    for (const QVariantList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QVariant& v = row[i];
            const int at = int(i) + 1;
            if (!v.isValid() || v.isNull()) {
                sqlite3_bind_null(st, at);
            } else if (v.typeId() == QMetaType::QString) {
                const QByteArray text = v.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, because the UTF-8 buffer is
                // destroyed at the end of this branch.
                sqlite3_bind_text(st, at, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::Double) {
                sqlite3_bind_double(st, at, v.toDouble());
            } else {
                sqlite3_bind_int64(st, at, v.toLongLong());
            }
        }
        sqlite3_step(st);
        // The statement is reset so the same prepared statement serves the next row inside the one
        // transaction.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ExecSql(db, "commit");
}

}  // namespace cubetest

// Small helpers for the cube tests: in-memory data sets and cubes built
// over them without the progress dialog.
#pragma once

#include "olap/engine/cubeview.h"
#include "olap/engine/hiercube.h"
#include "platform/dataset/dataset.h"

#include <QByteArray>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace cubetest {

struct Column {
    QString name;
    tamsel::dataset::TFieldDataType type;
};

// An open in-memory data set with these columns and rows.
std::unique_ptr<tamsel::dataset::TDataSet> MakeDataSet(const std::vector<Column>& columns,
                                                       const std::vector<QVariantList>& rows,
                                                       const QString& name = QStringLiteral("DATA"));

// A data set that starts closed and is filled by its own provider when it
// opens (as a SQL object's is); opening fails while failOpen is set.
class ProvidedDataSet : public tamsel::dataset::TDataSet {
public:
    ProvidedDataSet(const std::vector<Column>& columns, const std::vector<QVariantList>& rows, const QString& name);
    bool failOpen = false;
    int opens = 0;

private:
    struct Provider : tamsel::dataset::TDataSetProvider {
        ProvidedDataSet* owner = nullptr;
        void openDataSet(tamsel::dataset::TDataSet& ds) override;
    };
    std::vector<Column> columns_;
    std::vector<QVariantList> rows_;
    Provider provider_;
};

// Binds the cube to the data set, classifies the fields (dimensions in the
// given order on rows, facts) and activates it.
void Classify(tamsel::olap::THierCube& cube, tamsel::dataset::TDataSet& ds, const QStringList& dimensions,
              const QStringList& facts);
void Build(tamsel::olap::THierCube& cube, tamsel::dataset::TDataSet& ds, const QStringList& dimensions,
           const QStringList& facts);

// Gives a dimension its lookup table with the columns ID, NAME and PARENT.
void SetLookup(tamsel::olap::THierCube& cube, const QString& field, tamsel::dataset::TDataSet* lookup);

// The member captions of a dimension, in member order.
QStringList Captions(const tamsel::olap::THierCube& cube, int dimension);

// A view over every dimension of the cube (in cache order), totals computed.
std::unique_ptr<tamsel::olap::TCubeView> ViewOver(tamsel::olap::THierCube& cube, const std::vector<int>& active);

// The value of a cell, or NaN for an empty one.
double Cell(tamsel::olap::TCubeView& view, const std::vector<int>& v, int function, int fact = 0);

// A 32-bit integer as it stands in a cube stream (little-endian).
QByteArray Int32(qint32 v);

// The message of the engine failure f raises; "no failure" when it raises
// none.
QString FailureOf(const std::function<void()>& f);

// SQLite on the same rows: a statement that must succeed, and rows
// inserted into a table (an invalid QVariant is NULL).
void ExecSql(sqlite3* db, const QString& sql);
void InsertRows(sqlite3* db, const QString& table, const std::vector<QVariantList>& rows);

// The items of an integer array; {-999} for a missing one.
inline std::vector<int> Ints(const tamsel::olap::TIntegerArray* a) {
    return a ? std::vector<int>(a->items(), a->items() + a->Count()) : std::vector<int>{-999};
}

}  // namespace cubetest

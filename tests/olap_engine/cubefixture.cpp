#include "cubefixture.h"

#include <cmath>
#include <limits>

using namespace tamsel;

namespace cubetest {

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
    provider_.owner = this;
    setProvider(&provider_);
}

void ProvidedDataSet::Provider::openDataSet(dataset::TDataSet& ds) {
    ++owner->opens;
    if (owner->failOpen)
        throw dataset::DatasetError(QStringLiteral("connection refused"));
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

QStringList Captions(const olap::THierCube& cube, int dimension) {
    QStringList out;
    const olap::TDimension* d = cube.GetDimension(dimension);
    for (int i = 0; i < d->GetMemberCount(); ++i)
        out << d->GetMemberCaption(i);
    return out;
}

std::unique_ptr<olap::TCubeView> ViewOver(olap::THierCube& cube, const std::vector<int>& active) {
    auto view = std::make_unique<olap::TCubeView>(&cube);
    view->SetActiveDimensions(active);
    view->ComputeTotals();
    return view;
}

double Cell(olap::TCubeView& view, const std::vector<int>& v, int function, int fact) {
    double value = 0;
    if (!view.GetAggregateValue(fact, v, value, function))
        return std::numeric_limits<double>::quiet_NaN();
    return value;
}

}  // namespace cubetest

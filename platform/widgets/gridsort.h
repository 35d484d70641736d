// What title-click sorting needs of the dataset behind a grid.
//
// The sorting routines (data/toolbarutils.h: GridTitleClickSort and
// ApplyGridSort) work on the grid's model for the titles and on this
// interface for the data: they drop the temporary sort index, add a new one
// over the clicked columns and select it. TDataSetSortTarget
// (datasetgrid.h) implements it over a TDataSet shown in a TDataSetGrid.
#pragma once

#include <QString>

namespace tamsel::widgets {

// The header-data role under which a grid column names its field; the
// display text is the column's title. Window placement keys column widths
// by it, title-click sorting sorts by it.
constexpr int FieldNameRole = 0x0100 + 77; // Qt::UserRole + 77

class TGridSortTarget {
public:
    virtual ~TGridSortTarget() = default;
    virtual bool IsActive() const = 0;
    virtual bool HasIndexSelected() const = 0;
    virtual void DeleteIndex(const QString& name) = 0;
    // fields and descFields are ";"-terminated lists of field names.
    virtual void AddIndex(const QString& name, const QString& fields, const QString& descFields,
                          bool caseInsensitive) = 0;
    virtual void SelectIndex(const QString& name) = 0;
};

} // namespace tamsel::widgets

// Binding a cube definition to a cube and its pivot view, as the cube
// window does before it builds the cube (the look section is applied to
// the grid separately, see olap/engine/cubelook.h).
//
// Steps, in order:
//  1. The cube is closed and will build from its data set (not a file).
//  2. Main data source: the first data source whose IsMain is 1 is looked
//     up as a SQL object (TDataMd::FindSQLDataSet) and becomes the cube's
//     data set. "Основной источник данных не найден: " + its key when no SQL
//     object has that name, "Основной источник данных не найден." when no
//     data source is marked main. The dimension map is then made to match
//     the data set's fields.
//  3. Fields: a filter, row or column field becomes a dimension of that
//     group, a fact-source field a fact source; each gets its display name
//     (Title, else the field name) and its field type (TypeField through
//     TDataMd::FieldTypeFromName). A dimension with a look-up SQL object
//     gets it with its code, caption and parent-code fields (a look-up
//     object that does not exist is left unset). Within each group the
//     dimensions take the order of the text, at the front of the map.
//     Fields with any other role are skipped. A dimension or fact-source
//     field the data set lacks: "Поле не найдено в основном источнике
//     данных: " + the field name.
//  4. Facts, in the order of the text: each is added to the view's facts
//     with its caption as display name and its formula; a fact that is not
//     a user fact sums the field NAME. Every sub-function the text lists is
//     made visible with its display format (a user fact takes only its
//     first function). Switches are only ever turned on: the default
//     switches of a new fact stay.
// The cube reads its data sets through RewindForCube, so a one-way query
// that has been read already is run again for the build; a main data set
// that is closed is opened before its fields are taken and stays open for
// the build, so its rows are read once (the build leaves it open).
// Nothing of the look is touched. Failures raise (EDefinitionError,
// ECubeError or the engine's own) and may leave the cube half bound: the
// caller gives up the window.
#pragma once

#include "olap/engine/cubedefinition.h"

namespace tamsel::dataset {
class TDataSet;
}

namespace tamsel::olap {

class THierCube;
class TGridInfo;

// Needs the data module (TDataMd) for the SQL objects.
void ApplyCubeDefinition(const TCubeDefinition& definition, THierCube& cube, TGridInfo& view);
void ApplyCubeDefinition(const QString& text, THierCube& cube, TGridInfo& view);
// Opens a data set the cube reads, or takes it back to its first record:
// an SQL object's through SQLRewind (a one-way query read already runs
// again).
void RewindForCube(dataset::TDataSet& ds);

}  // namespace tamsel::olap

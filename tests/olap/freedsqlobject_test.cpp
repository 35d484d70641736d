// A cube over a script's SQL object: freeing the object under the live
// cube leaves the cube inactive without a data set, never pointing at the
// freed one.
#include "data/datamd.h"
#include "data/sqlobject.h"
#include "olap/engine/cubeerrors.h"
#include "olap/engine/hiercube.h"

#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

TEST(CubeOverSqlObject, FreeingTheObjectDeactivatesTheCube) {
    data::TDataMd md;
    const int h = data::CreateSQL(0, data::oClientDataSet, "SALES", false);
    ASSERT_GE(h, 0);
    dataset::TDataSet& ds = data::SQLObjectOf(h).DataSet;
    ds.fieldDefs().add("K", dataset::ftInteger);
    ds.fieldDefs().add("X", dataset::ftFloat);
    ds.beginLoad();
    for (int i = 0; i < 5; ++i) {
        QVariant* cells = ds.appendLoadRow();
        cells[0] = i % 2;
        cells[1] = double(i);
    }
    ds.endLoad();
    THierCube cube;
    cube.Options.ShowProgressBar = false;
    cube.SetDataSet(&ds);
    cube.UpdateDimensionMap();
    cube.UseFieldAsDimension("K", dgRow);
    cube.UseFieldAsSummary("X");
    cube.SetActive(true);
    ASSERT_TRUE(cube.Active());
    ASSERT_TRUE(data::FreeSQL(h));
    EXPECT_FALSE(cube.Active());
    EXPECT_EQ(cube.DataSet(), nullptr);
    // Building again reports the missing data set instead of reading freed memory.
    EXPECT_THROW(cube.SetActive(true), ECubeError);
}

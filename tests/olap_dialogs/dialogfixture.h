// A small built cube in a pivot view for the cube dialogs, and a helper
// that drives a modal dialog from inside its own loop.
//
// Goods G come from a look-up with two roots (А > А-1, А-2; Б > Б-1) and
// sit on the rows; colours C (blue, green, Grey, red) on the columns;
// facts V and Q.
#pragma once

#include "olap/engine/gridinfo.h"
#include "olap/engine/hiercube.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "support/qtprint.h"
#include "support/widgets/modal.h"

namespace dlgtest {

struct Shop {
    enum { G = 0, C = 1 };
    std::unique_ptr<tamsel::dataset::TDataSet> facts;
    std::unique_ptr<tamsel::dataset::TDataSet> lookup;
    tamsel::olap::THierCube cube;
    tamsel::olap::TGridInfo view;

    explicit Shop(bool statistics = true);
    tamsel::olap::TDimensionState* state(int dimension) { return view.DimensionState(dimension); }
    // Member index of a caption in a dimension; -1 when none.
    int member(int dimension, const QString& caption) const;
    // The grand total of fact V over the visible members.
    double total();
};

}  // namespace dlgtest

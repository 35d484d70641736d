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

// Runs start, which shows a modal window; once it shows, act runs on it. A
// window still open after act is a failure and is closed.
inline bool WhileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& act) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown = true;
        modal->activateWindow();
        (void)QTest::qWaitForWindowActive(modal, 2000);
        act(modal);
        QCoreApplication::processEvents();
        if (modal->isVisible()) {
            ADD_FAILURE() << "the modal window stayed open";
            modal->close();
        }
    });
    start();
    QCoreApplication::processEvents();
    return shown;
}

}  // namespace dlgtest

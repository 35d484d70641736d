// A drawing grid over a laid-out shop cube, notified by its view model the
// way the pivot grid control passes notifications on.
#pragma once

#include "olap_engine/pivotfixture.h"

#include "olap/grid/internalgrid.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace gridtest {

struct GridView : tamsel::olap::TGridInfoClient {
    cubetest::Shop shop;
    tamsel::olap::TGridInfo view{this};
    tamsel::olap::TInternalGrid grid{&view};

    explicit GridView(std::vector<tamsel::olap::TDimGroup> groups = {tamsel::olap::dgRow, tamsel::olap::dgCol,
                                                                       tamsel::olap::dgNone, tamsel::olap::dgNone},
                      bool onlySumOfV = true)
        : shop(std::move(groups)) {
        grid.resize(640, 400);
        view.SetCube(&shop.cube);
        grid.SetCube(&shop.cube);
        if (onlySumOfV) {
            view.SummarySettings().FindByFieldName("Q")->SetVisible(false);
            view.SummariesChanged(false);
        }
    }
    void GridInfoUpdated(tamsel::olap::TGridInfo*, int kind) override { grid.ModelUpdated(kind); }

    // Paints the grid (which writes the node rectangles) and returns the
    // picture.
    QImage Paint() { return grid.viewport()->grab().toImage(); }
    static QPoint Centre(const tamsel::olap::TNodeRect& r) {
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    // Mouse events sent straight to the viewport, as the window system
    // would deliver them.
    void Send(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QWidget* w = grid.viewport();
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    void Press(const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonPress, p, button, button);
    }
    void Release(const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
        Send(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
    }
    void Click(const QPoint& p, Qt::MouseButton button = Qt::LeftButton) {
        Press(p, button);
        Release(p, button);
    }
    void Move(const QPoint& p, Qt::MouseButtons buttons = Qt::NoButton) {
        Send(QEvent::MouseMove, p, Qt::NoButton, buttons);
    }
};

}  // namespace gridtest

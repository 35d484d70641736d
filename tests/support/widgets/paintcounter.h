// Counts the paint events a widget receives.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tamsel::test {

class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int Count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Count;
        return false;
    }
};

} // namespace tamsel::test

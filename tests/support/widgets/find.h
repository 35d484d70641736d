// Finding the widgets a test acts on the way a user finds them: a button by
// its caption, a window by its name or its class.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

namespace tamsel::test {

// The visible button of parent whose caption, its "&" marks left out, is
// text; nullptr when there is none.
QAbstractButton* ButtonWithText(QWidget* parent, const QString& text);

// The top-level window of that object name, or nullptr.
QWidget* TopLevelNamed(const QString& name);

// The top-level windows of class T, in the application's order.
template <class T> QList<T*> TopLevels() {
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    return out;
}

} // namespace tamsel::test

/*
 * Finds widgets the way a user finds them: a visible button by its caption with the '&' mnemonic
 * marks removed, or a top-level window by its object name; each returns the first match.
 */
#include "support/widgets/find.h"

namespace tamsel::test {

QAbstractButton* ButtonWithText(QWidget* parent, const QString& text) {
    for (QAbstractButton* b : parent->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == text)
            return b;
    return nullptr;
}

QWidget* TopLevelNamed(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

} // namespace tamsel::test

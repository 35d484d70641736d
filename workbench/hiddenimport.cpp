#include "workbench/hiddenimport.h"

#include <QPointer>

namespace tamsel::workbench {

namespace {
QPointer<TIMPORT>& current() {
    static QPointer<TIMPORT> form;
    return form;
}
} // namespace

TIMPORT::TIMPORT(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IMPORT"));
    setWindowTitle(QStringLiteral("IMPORT"));
    setAttribute(Qt::WA_DontShowOnScreen, true);
    current() = this;
}

TIMPORT::~TIMPORT() = default;

TIMPORT* ImportForm() { return current(); }

} // namespace tamsel::workbench

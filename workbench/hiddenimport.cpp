/*
 * Keeps a guarded pointer to the most recently constructed IMPORT form, which ImportForm returns;
 * QPointer turns it null once that form is destroyed.
 */
#include "workbench/hiddenimport.h"

#include <QPointer>

namespace tamsel::workbench {

namespace {
QPointer<TIMPORT>& currentImport() {
    static QPointer<TIMPORT> form;
    return form;
}
} // namespace

TIMPORT::TIMPORT(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("IMPORT"));
    setWindowTitle(QStringLiteral("IMPORT"));
    setAttribute(Qt::WA_DontShowOnScreen, true);
    currentImport() = this;
}

TIMPORT::~TIMPORT() = default;

TIMPORT* ImportForm() { return currentImport(); }

} // namespace tamsel::workbench

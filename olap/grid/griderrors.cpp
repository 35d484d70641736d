/*
 * Keeps one installed handler in a static built on first use and sends each message to it, or else
 * to standard error on windowless platforms, or else to a critical message box.
 */
#include "olap/grid/griderrors.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

namespace tamsel::olap {

namespace {

TGridErrorHandler& Handler() {
    static TGridErrorHandler handler;
    return handler;
}

}  // namespace

void SetGridErrorHandler(TGridErrorHandler handler) { Handler() = std::move(handler); }

void ShowGridError(const QString& message) {
    // An empty std::function tests false, so installing a null handler brings back the defaults.
    if (Handler()) {
        Handler()(message);
        return;
    }
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        const QByteArray bytes = message.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        return;
    }
    QMessageBox::critical(nullptr, QString(), message);
}

}  // namespace tamsel::olap

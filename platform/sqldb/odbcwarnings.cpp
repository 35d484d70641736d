#include "platform/sqldb/odbcwarnings.h"

#include <QString>
#include <QtGlobal>
#include <mutex>

namespace tamsel::sqldb {

namespace {

QtMessageHandler passOn = nullptr;

// Every warning of Qt's ODBC driver names the driver's class first
// (QODBCResult::..., QODBCDriver::...).
void DropOdbcDriverWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QODBCResult")) || message.startsWith(QLatin1String("QODBCDriver")))
        return;
    if (passOn)
        passOn(type, context, message);
}

} // namespace

void KeepOdbcDriverWarningsInside() {
    static std::once_flag installed;
    std::call_once(installed, [] { passOn = qInstallMessageHandler(DropOdbcDriverWarnings); });
}

} // namespace tamsel::sqldb

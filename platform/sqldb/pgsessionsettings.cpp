#include "platform/sqldb/pgsessionsettings.h"

#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgoutputsettings.h"
#include "platform/sqldb/sqlerror.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

void run(QSqlQuery& q, const QString& text, const QString& what) {
    if (!q.exec(text)) throw DriverError(q.lastError(), what, q.driver());
}

// "INTERVAL '+05:30' HOUR TO MINUTE": the machine's offset from UTC now, as
// SET TIME ZONE takes it (east positive).
QString currentOffsetInterval() {
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int minutes = ((offset < 0 ? -offset : offset) + 30) / 60;
    return QStringLiteral("INTERVAL '%1%2:%3' HOUR TO MINUTE")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

void setTimeZone(QSqlQuery& q) {
    const QString zone = MachineTimeZoneName();
    if (!zone.isEmpty()) {
        // The name comes from the environment (TZ): bound, never pasted.
        q.prepare(QStringLiteral("select set_config('TimeZone', ?, false)"));
        q.addBindValue(zone);
        if (q.exec()) return;
    }
    // A name the server does not know: the offset of today, which is right
    // for every date-time of a zone without daylight saving.
    run(q, QStringLiteral("SET TIME ZONE ") + currentOffsetInterval(),
        QStringLiteral("Setting the session's time zone failed"));
}

} // namespace

QString MachineTimeZoneName() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    const QTimeZone zone(id);
    if (id.isEmpty() || !zone.isValid()) return {};
    // The zone must give the local times the machine gives, in summer and
    // in winter.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QDateTime& at : {now, now.addDays(91), now.addDays(182), now.addDays(273)})
        if (zone.offsetFromUtc(at) != at.toLocalTime().offsetFromUtc()) return {};
    return QString::fromLatin1(id);
}

void ApplyPgSessionSettings(QSqlDatabase& db) {
    QSqlQuery q(db);
    setTimeZone(q);
    run(q, QStringLiteral("SET extra_float_digits = 3"),
        QStringLiteral("Setting the output of reals failed"));
    run(q, QStringLiteral("SET IntervalStyle = 'postgres'"),
        QStringLiteral("Setting the output of intervals failed"));
    run(q, QStringLiteral("select pg_catalog.set_config('lc_monetary', pg_catalog.current_setting('lc_monetary'), false)"),
        QStringLiteral("Setting the output of money failed"));
    q.finish();
    pg_conn* session = PgOutputSession(db.driver());
    if (!session)
        return;
    TPgResultHandle failed(nullptr, PQclear);
    if (!AskPgOutputSettings(session, &failed))
        throw PgStatementError(db.driver(), session, failed.get());
}

int MoneyDecimalsOf(const QSqlDriver* driver) {
    const std::optional<TPgOutputSettings> last = LastPgOutputSettings(PgOutputSession(driver));
    return last ? last->moneyDecimals : -1;
}

void SettlePgOutputSettings(QSqlDatabase& db) {
    pg_conn* session = PgOutputSession(db.driver());
    if (!session || !PgOutputSettingsStale(session))
        return;
    // A failed transaction answers nothing; the question waits for its end.
    if (PQtransactionStatus(session) == PQTRANS_INERROR)
        return;
    TPgResultHandle failed(nullptr, PQclear);
    AskPgOutputSettings(session, &failed);
}

} // namespace tamsel::sqldb

#include "platform/sqldb/pgsessionsettings.h"

#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/rowfetch.h"
#include "platform/sqldb/sqlerror.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

namespace tamsel::sqldb {

namespace {

// The name of the driver property that tells the money decimals were
// learned inside a transaction whose end may change them again (a bool).
constexpr char kMoneyUnsettled[] = "tamselMoneyUnsettled";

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

// The decimals of the session's money values: those of the text of one.
int moneyDecimals(QSqlQuery& q) {
    run(q, QStringLiteral("select (1::numeric)::money::text"),
        QStringLiteral("Reading the money format failed"));
    if (!NextRow(q)) return -1;
    int digits = 0;
    for (QChar ch : q.value(0).toString())
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ++digits;
    q.finish();
    return digits - 1;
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
    db.driver()->setProperty(kMoneyDecimals, moneyDecimals(q));
    db.driver()->setProperty(kMoneyUnsettled, false);
}

void NoteMoneyDecimals(QSqlDriver* driver, int decimals, bool inTransaction) {
    driver->setProperty(kMoneyDecimals, decimals);
    driver->setProperty(kMoneyUnsettled, inTransaction);
}

int MoneyDecimalsOf(const QSqlDriver* driver) {
    const QVariant v = driver ? driver->property(kMoneyDecimals) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

namespace {

// Whether a statement may change the session's lc_monetary: names it (SET,
// set_config, RESET), or resets or discards settings wholesale.
bool MayChangeMoney(const QString& text) {
    static const QRegularExpression words(QStringLiteral("lc_monetary|\\breset\\b|\\bdiscard\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
    return words.match(text).hasMatch();
}

void LearnMoneyDecimals(QSqlDatabase& db) noexcept {
    try {
        QSqlQuery q(db);
        const int decimals = moneyDecimals(q);
        QSqlDriver* driver = db.driver();
        NoteMoneyDecimals(driver, decimals, PgTransactionOpen(driver).value_or(false));
    } catch (...) {
        // Kept as known (a failed transaction answers nothing), and asked
        // again before the next statement.
        if (QSqlDriver* driver = db.driver())
            driver->setProperty(kMoneyUnsettled, true);
    }
}

} // namespace

void SettleMoneyDecimals(QSqlDatabase& db) {
    if (db.driver() && db.driver()->property(kMoneyUnsettled).toBool())
        LearnMoneyDecimals(db);
}

TMoneySettingsWatch::TMoneySettingsWatch(QSqlDatabase db, const QString& text)
    : db_(std::move(db)), changes_(MayChangeMoney(text)) {
    SettleMoneyDecimals(db_);
}

TMoneySettingsWatch::~TMoneySettingsWatch() {
    if (changes_ && db_.isOpen())
        LearnMoneyDecimals(db_);
}

} // namespace tamsel::sqldb

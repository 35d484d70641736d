#include "platform/sqldb/pgreadcheck.h"

#include "platform/sqldb/pgbound.h"
#include "platform/sqldb/pgcopyguard.h"
#include "platform/sqldb/pgoutputsettings.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionrecords.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/sqlerror.h"

#include <QSqlDriver>
#include <cstring>
#include <libpq-fe.h>

namespace tamsel::sqldb {

namespace {

// Types whose texts hold reals written by extra_float_digits: float4,
// float8, the geometric types, arrays of all of them, anonymous records.
bool writesFloatTexts(Oid type) {
    switch (type) {
    case 700: case 701: case 1021: case 1022:                         // float4, float8 and their arrays
    case 600: case 601: case 602: case 603: case 604: case 628: case 718: // point ... circle
    case 1017: case 1018: case 1019: case 1020: case 1027: case 629: case 719: // their arrays
    case 2249: case 2287:                                              // record, record[]
        return true;
    default:
        return false;
    }
}

bool writesMoney(Oid type) { return type == 790 || type == 791; }

// Statements that change no setting, as the ODBC driver and the program
// send them around others.
bool changesNoSetting(const char* tag) {
    for (const char* harmless : {"SAVEPOINT", "RELEASE", "BEGIN", "START TRANSACTION", "DECLARE CURSOR",
                                 "CLOSE CURSOR", "SHOW"})
        if (std::strcmp(tag, harmless) == 0)
            return true;
    return false;
}

// The most significant digits a session that rounds reals writes
// (extra_float_digits 0 or less: 15 for a float8, 6 for a float4); one with
// more was written with every digit it needs. -1 for types whose texts are
// not looked at.
int roundedDigits(Oid type) { return type == 701 ? 15 : type == 700 ? 6 : -1; }

// The significant digits of a real's text ("-1.1754944e-38": 8).
int significantDigits(const char* p, int n) {
    int digits = 0;
    for (int i = 0; i < n && p[i] != 'e' && p[i] != 'E'; ++i)
        if ((p[i] >= '1' && p[i] <= '9') || (digits > 0 && p[i] == '0'))
            ++digits;
    return digits;
}

// What passed on one session: counts that only grow, and where the
// statement text under way is.
struct TSessionReads {
    const PGconn* session = nullptr;
    quint64 reals = 0;     // result sets with rows that held reals not shown to be written whole
    quint64 money = 0;     // ... that held money
    quint64 afterRows = 0; // statements that ran after rows in the same text
    bool inSet = false;    // a set's rows are coming one result each (single-row mode)
    bool rowsEnded = false; // a set of rows ended in the text under way
    // The set under way: whether it holds reals, has given rows, and one of
    // its reals has more digits than a session that rounds them writes
    // (which shows the setting the set was written with: only a function
    // of the statement itself could change it between its rows).
    bool setReals = false;
    bool setRows = false;
    bool setWhole = false;
};

thread_local TPgSessionRecords<TSessionReads> readSessions;

void beginSet(TSessionReads& r, const PGresult* res) {
    r.setReals = r.setRows = r.setWhole = false;
    bool money = false;
    for (int c = 0, n = PQnfields(res); c < n; ++c) {
        if (PQfformat(res, c) != 0)
            continue; // binary values are no texts
        r.setReals = r.setReals || writesFloatTexts(PQftype(res, c));
        money = money || writesMoney(PQftype(res, c));
    }
    r.money += money && PQntuples(res) > 0; // counted at the set's first row
}

// The rows of res, a part of the set under way.
void lookAtRows(TSessionReads& r, const PGresult* res) {
    const int rows = PQntuples(res);
    r.setRows = r.setRows || rows > 0;
    if (!r.setReals || r.setWhole)
        return;
    for (int c = 0, n = PQnfields(res); c < n; ++c) {
        const int rounded = roundedDigits(PQftype(res, c));
        if (rounded < 0 || PQfformat(res, c) != 0)
            continue;
        for (int row = 0; row < rows; ++row)
            if (significantDigits(PQgetvalue(res, row, c), PQgetlength(res, row, c)) > rounded) {
                r.setWhole = true;
                return;
            }
    }
}

void endSet(TSessionReads& r) {
    r.reals += r.setReals && r.setRows && !r.setWhole;
    r.setReals = r.setRows = r.setWhole = false;
}

[[noreturn]] void refuse(const QString& reason) { throw SqlError(reason).markResultUnread(); }

} // namespace

void NotePgReadResult(pg_conn* session, const pg_result* res) {
    if (!session)
        return;
    TSessionReads& r = readSessions.get(session);
    if (!res) {
        if (r.inSet)
            endSet(r); // a set cut short counts as it came
        r.inSet = r.rowsEnded = false;
        return;
    }
    const ExecStatusType status = PQresultStatus(res);
    const bool rows = status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK;
    if (!rows && status != PGRES_COMMAND_OK)
        return; // a failed statement changed nothing
    const bool newStatement = !r.inSet;
    if (newStatement && r.rowsEnded && !changesNoSetting(PQcmdStatus(const_cast<PGresult*>(res))))
        ++r.afterRows;
    if (!rows)
        return;
    // A set comes whole, or row by row and then a part of no rows.
    if (newStatement)
        beginSet(r, res);
    lookAtRows(r, res);
    if (status == PGRES_SINGLE_TUPLE) {
        r.inSet = true;
        r.rowsEnded = false;
    } else {
        endSet(r);
        r.inSet = false;
        r.rowsEnded = true;
    }
}

void ForgetPgReadResults(const pg_conn* session) {
    readSessions.forget(session);
}

TPgReadCheck::TPgReadCheck(QSqlDriver* driver) : driver_(driver) {
    session_ = PgOutputSession(driver);
    if (!session_)
        return;
    // Rows of an earlier statement still unread go first (they would be
    // counted as this one's).
    DropUnreadResults(PgSessionOf(driver));
    const TSessionReads& r = readSessions.get(session_);
    reals_ = r.reals;
    money_ = r.money;
    afterRows_ = r.afterRows;
    transient_ = PgTransientOutputChanges(session_);
    moneyDecimals_ = MoneyDecimalsOf(driver);
}

void TPgReadCheck::check() {
    if (!session_ || PgOutputSession(driver_) != session_)
        return; // the session is gone: its reading has failed already
    // The rest of the statement's text: its statements may come after the
    // rows.
    DropUnreadResults(PgSessionOf(driver_));
    const TSessionReads& r = readSessions.get(session_);
    const bool reals = r.reals != reals_;
    const bool money = r.money != money_;
    if (!reals && !money)
        return;
    const QString what = reals && money ? QStringLiteral("вещественные числа и деньги")
                         : reals        ? QStringLiteral("вещественные числа")
                                        : QStringLiteral("деньги");
    if (r.afterRows != afterRows_)
        refuse(QStringLiteral("В результате команды есть %1, а после его строк в том же тексте идут другие команды, "
                              "которые могли изменить настройки сеанса, по которым сервер их записал "
                              "(extra_float_digits, lc_monetary). Прочтите строки отдельной командой.")
                   .arg(what));
    if (PgTransientOutputChanges(session_) != transient_ && PQtransactionStatus(session_) == PQTRANS_IDLE)
        refuse(QStringLiteral("В результате команды есть %1, а ее текст мог изменить настройки сеанса, по которым "
                              "сервер их записал (extra_float_digits, lc_monetary), до конца транзакции, и транзакция "
                              "закончилась вместе с командой: узнать эти настройки нельзя. Прочтите строки отдельной "
                              "командой.")
                   .arg(what));
    std::optional<TPgOutputSettings> settings = KnownPgOutputSettings(session_);
    if (!settings) {
        TPgResultHandle failed(nullptr, PQclear);
        settings = AskPgOutputSettings(session_, &failed);
        if (!settings) {
            // Worded as the program words a statement's failure (a lost
            // session, a stop, the server's own reason).
            const SqlError error = PgStatementError(driver_, session_, failed.get());
            if (error.stopped())
                throw error;
            throw SqlError(QStringLiteral("В результате команды есть %1, а настройки сеанса, по которым сервер их "
                                          "записал, узнать не удалось: ")
                                   .arg(what) +
                               error.message(),
                           error.nativeCode())
                .markResultUnread();
        }
    }
    if (reals && settings->floatDigits < 1)
        refuse(QStringLiteral("Вещественные числа результата сервер записал округленными: в сеансе "
                              "extra_float_digits = %1, а все цифры числа сервер пишет при 1 и больше. Верните "
                              "настройку командой reset extra_float_digits или set extra_float_digits = 3.")
                   .arg(settings->floatDigits));
    if (money && moneyDecimals_ >= 0 && settings->moneyDecimals != moneyDecimals_)
        refuse(QStringLiteral("Деньги результата были бы прочитаны с %1 знаками после запятой, а у денег сеанса (по "
                              "его настройке lc_monetary, которую изменили без ведома программы) их %2. Прочтите "
                              "их снова.")
                   .arg(moneyDecimals_)
                   .arg(settings->moneyDecimals));
}

} // namespace tamsel::sqldb

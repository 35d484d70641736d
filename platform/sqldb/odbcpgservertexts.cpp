#include "platform/sqldb/odbcpgservertexts.h"

#include "platform/sqldb/pgodbcsession.h"

#include <libpq-fe.h>
#include <optional>

namespace tamsel::sqldb {

// The texts of a statement's first result set: the type of every column
// (to tell it is the set a reader reads), the kept columns and their texts
// row by row (a null QByteArray for Null).
struct TOdbcServerTexts::TSet {
    std::vector<Oid> types;
    std::vector<int> kept;
    std::vector<QByteArray> cells;
    qsizetype rows = 0;
    bool complete = false; // its last result came
    // Where column col's texts are among the kept ones; -1 when it has none.
    int keptIndex(int col) const {
        for (size_t k = 0; k < kept.size(); ++k)
            if (kept[k] == col)
                return int(k);
        return -1;
    }
};

namespace {

using TSet = TOdbcServerTexts::TSet;

// Sessions live on the thread that opened them, and so do their texts.
struct TSessionTexts {
    const PGconn* session;
    bool between = true;        // the last call gave no result: a statement starts
    bool statementRows = false; // the statement under way has given its first set
    bool firstSetDone = false;  // ... and its first set is complete
    bool keeping = false;       // ... and it is kept
    std::optional<TSet> set;    // the first set of the latest statement with dates
};

thread_local std::vector<TSessionTexts> sessions;

TSessionTexts* textsOf(const PGconn* session) {
    if (!session)
        return nullptr;
    for (TSessionTexts& t : sessions)
        if (t.session == session)
            return &t;
    return nullptr;
}

// The types of the columns whose texts are kept: date, timestamp,
// timestamptz.
bool isKeptType(Oid oid) { return oid == 1082 || oid == 1114 || oid == 1184; }

void addRows(TSet& set, const PGresult* res) {
    const int rows = PQntuples(res);
    for (int r = 0; r < rows; ++r)
        for (const int c : set.kept)
            set.cells.push_back(PQgetisnull(res, r, c) ? QByteArray()
                                                       : QByteArray(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
    set.rows += rows;
}

TSet newSet(const PGresult* res) {
    TSet set;
    const int columns = PQnfields(res);
    for (int c = 0; c < columns; ++c) {
        set.types.push_back(PQftype(res, c));
        if (isKeptType(PQftype(res, c)) && PQfformat(res, c) == 0)
            set.kept.push_back(c);
    }
    return set;
}

// Whether the server's text is the one the driver gave: the driver's
// date and time begin it (the driver drops a zone and, from a date, "BC";
// never a digit before them); an infinity the driver writes as a date of
// its own.
bool agrees(QByteArray server, const QString& driverText) {
    if (server == "infinity" || server == "-infinity")
        return true;
    QByteArray driver = driverText.trimmed().toLatin1();
    if (driver.isEmpty() || !QtPrivate::isAscii(driverText))
        return false;
    for (QByteArray* t : {&server, &driver})
        if (t->endsWith(" BC"))
            t->chop(3);
    return server.startsWith(driver);
}

// Whether a set has the columns a statement's reader expects.
bool fits(const TSet& set, const std::vector<unsigned>& types) {
    if (set.types.size() != types.size())
        return false;
    for (size_t c = 0; c < types.size(); ++c)
        if (types[c] != 0 && (set.types[c] != types[c] || set.keptIndex(int(c)) < 0))
            return false;
    return true;
}

} // namespace

void KeepOdbcServerTexts(pg_conn* session, const pg_result* res) {
    TSessionTexts* t = textsOf(session);
    if (!t) {
        if (!res || !IsOdbcSession(session))
            return;
        sessions.push_back({session, true, false, false, false, std::nullopt});
        t = &sessions.back();
    }
    if (!res) {
        t->between = true;
        return;
    }
    if (t->between) {
        t->between = false;
        t->statementRows = t->firstSetDone = t->keeping = false;
    }
    const ExecStatusType status = PQresultStatus(res);
    if ((status != PGRES_SINGLE_TUPLE && status != PGRES_TUPLES_OK) || t->firstSetDone)
        return; // a reader reads a statement's first set only
    if (!t->statementRows) {
        // A set with dates replaces what an earlier statement left; one
        // without (the driver's questions to the catalogue after a
        // statement among them) is nothing to keep.
        t->statementRows = true;
        TSet set = newSet(res);
        t->keeping = !set.kept.empty();
        if (t->keeping)
            t->set = std::move(set);
    }
    if (!t->keeping)
        return;
    addRows(*t->set, res);
    // Rows come one result each in single-row mode, and a result of no
    // rows ends the set; otherwise one result holds them all.
    if (status == PGRES_TUPLES_OK)
        t->firstSetDone = t->set->complete = true;
}

namespace {

// The set the session keeps, taken from it.
std::unique_ptr<TSet> takeSet(const QSqlDriver* driver) {
    TSessionTexts* t = textsOf(PgOdbcSessionOf(driver));
    if (!t || !t->set)
        return nullptr;
    auto set = std::make_unique<TSet>(std::move(*t->set));
    t->set.reset();
    return set;
}

} // namespace

void ForgetOdbcServerTexts(const PGconn* session) {
    std::erase_if(sessions, [&](const TSessionTexts& t) { return t.session == session; });
}

TOdbcServerTexts::TOdbcServerTexts(const QSqlDriver* driver) : driver_(driver) {
    // Sessions gone since are dropped on the way.
    std::erase_if(sessions, [](const TSessionTexts& t) { return !IsOdbcSession(t.session); });
    set_ = takeSet(driver);
}

TOdbcServerTexts::~TOdbcServerTexts() = default;

void TOdbcServerTexts::expect(const std::vector<unsigned>& types) {
    if (set_ && !fits(*set_, types))
        set_.reset();
}

bool TOdbcServerTexts::nextRow() {
    if (!set_)
        return false;
    ++row_;
    if (row_ < set_->rows)
        return true;
    // A cursor's next rows come with the statement that fetches them.
    if (!set_->complete)
        return false;
    std::unique_ptr<TSet> next = takeSet(driver_);
    if (!next || next->types != set_->types)
        return false;
    set_ = std::move(next);
    row_ = 0;
    return row_ < set_->rows;
}

bool TOdbcServerTexts::keptText(int col, unsigned oid, QByteArray* out) const {
    if (!set_ || row_ < 0 || row_ >= set_->rows)
        return false;
    if (col < 0 || size_t(col) >= set_->types.size() || set_->types[size_t(col)] != oid)
        return false;
    const int k = set_->keptIndex(col);
    if (k < 0)
        return false;
    *out = set_->cells[size_t(row_) * set_->kept.size() + size_t(k)];
    return true;
}

bool TOdbcServerTexts::text(int col, unsigned oid, const QString& driverText, QByteArray* out) const {
    QByteArray cell;
    if (!keptText(col, oid, &cell))
        return false;
    if (cell.isNull() != driverText.isNull() || (!cell.isNull() && !agrees(cell, driverText)))
        return false;
    *out = cell;
    return true;
}

} // namespace tamsel::sqldb

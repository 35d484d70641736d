// Interval texts of every output style the server has, read back as the
// style `postgres` writes them: each interval of a generated table is
// written by the server in each style and compared with the server's own
// text in the style `postgres`.
#include "platform/sqldb/pgintervaltext.h"
#include "support/pgserver.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tamsel::sqldb;
using tamsel::test::PgServer;

namespace {

std::string read(const QByteArray& text) {
    const std::optional<QString> v = PgIntervalText(text.constData(), int(text.size()));
    return v ? v->toStdString() : "<none>";
}

// The intervals: each field alone with either sign, mixed signs in every
// order, fractions of a second, singular units, the type's limits, and
// random ones.
QStringList intervals() {
    QStringList out = {
        "0", "1 year", "-1 year", "2 years", "1 mon", "-1 mon", "11 mons", "13 mons", "1 day", "-1 day",
        "1 second", "-1 second", "0.5 seconds", "-0.5 seconds", "0.000001 seconds", "-0.000001 seconds",
        "1.123456 seconds", "59.99 seconds", "1 minute", "-1 minute", "1 hour", "-1 hour", "100 hours",
        "-100 hours", "-1 days -02:03:04.5", "-1 days +02:03:04.5", "1 day -02:03:04.5", "1 year -1 mons",
        "-1 year +1 mons", "1 year -2 days", "-1 year +2 days +00:00:01", "-1 year -2 mons -3 days -04:05:06.7",
        "1 year 2 mons 3 days 04:05:06.7", "-1 year 2 mons -3 days 04:05:06", "3 days 00:00:00.000001",
        "-3 days -00:00:00.000001", "178000000 years", "-178000000 years", "2147483647 days", "-2147483648 days",
        "2562047788:00:54.775807", "-2562047788:00:54.775807", "1 year 1 mon 1 day 01:01:01"};
    // The fixed seed makes the 200 random intervals the same on every run.
    QRandomGenerator random(75);
    for (int i = 0; i < 200; ++i) {
        // bounded(2 * range + 1) gives 0 to 2·range, so subtracting range yields -range to range.
        // For example, 40 gives -40 to 40.
        const auto pick = [&](int range) { return random.bounded(2 * range + 1) - range; };
        out << QStringLiteral("%1 mons %2 days %3 microseconds")
                   .arg(pick(40))
                   .arg(pick(40))
                   .arg(qint64(pick(100000)) * (random.bounded(3) == 0 ? 1 : 1000003));
    }
    return out;
}

TEST(PgIntervalText, EveryOutputStyleReadsAsThePostgresStyle) {
    PgServer& pg = PgServer::instance();
    ASSERT_TRUE(pg.ok()) << pg.error().toStdString();
    ASSERT_TRUE(pg.createDatabase("interval_texts"));
    {
        QSqlDatabase db = pg.addConnection("interval_texts", "interval_texts");
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        // The temporary table lives only in this session, and n keeps the order in which the
        // intervals were inserted.
        ASSERT_TRUE(q.exec("create temp table i (n integer, v interval)"));
        const QStringList all = intervals();
        for (int n = 0; n < all.size(); ++n)
            ASSERT_TRUE(q.exec(QStringLiteral("insert into i values (%1, interval '%2')").arg(n).arg(all[n])))
                << all[n].toStdString() << q.lastError().text().toStdString();
        // Switches the session's intervalstyle, then reads every interval as text in n order,
        // reusing q.
        const auto texts = [&](const char* style) {
            std::vector<QByteArray> out;
            EXPECT_TRUE(q.exec(QStringLiteral("set intervalstyle = '%1'").arg(style)));
            EXPECT_TRUE(q.exec("select v::text from i order by n"));
            while (q.next())
                out.push_back(q.value(0).toString().toLatin1());
            return out;
        };
        // The postgres-style texts are the expected readings. The postgres style itself is also
        // read back, so the parser must accept its own form.
        const std::vector<QByteArray> postgres = texts("postgres");
        ASSERT_EQ(postgres.size(), size_t(all.size()));
        for (const char* style : {"postgres", "sql_standard", "iso_8601", "postgres_verbose"}) {
            const std::vector<QByteArray> written = texts(style);
            ASSERT_EQ(written.size(), postgres.size());
            for (size_t n = 0; n < written.size(); ++n)
                EXPECT_EQ(read(written[n]), postgres[n].toStdString())
                    << style << ": " << written[n].toStdString() << " (" << all[int(n)].toStdString() << ")";
        }
    }
    // Called after the block, when no QSqlDatabase or QSqlQuery of that connection remains.
    QSqlDatabase::removeDatabase("interval_texts");
}

TEST(PgIntervalText, OtherTextsAreNoIntervals) {
    // The rejected texts include a doubled space, a sign split from its number, 2147483648 days
    // (one past the 2147483647 accepted above) and infinity.
    for (const char* text : {"", " ", "abc", "1", "1 2 3", "P", "PT", "P1", "P1X", "PT1D", "P1M1Y", "@", "@ ",
                             "@ 1 fortnight", "@ 1 day ago ago", "1 fortnight", "1 day  02:00:00", "1:2:3",
                             "1:02:3", "1:60:00", "+1-2 -3", "1-12", "- 1 day", "1 day 02:03:04 5",
                             "2147483648 days", "infinity"})
        EXPECT_EQ(read(text), "<none>") << '"' << text << '"';
}

} // namespace

// A query with parameters reads the rows the same query with its values
// written in reads, through whatever way each takes to the server: field
// names, types, sizes and every value, on every kind of connection to
// PostgreSQL and for every column type the program reads.
#include "pgkindsfixture.h"

using namespace tamsel::data;
using tamsel::test::PgKind;

namespace {

class BoundRows : public tamsel::test::PgKindsFixture, public ::testing::WithParamInterface<PgKind> {
protected:
    // The fields of the open object: name, type, size and value as text.
    static QStringList fields(int h) {
        const tamsel::dataset::TDataSet& ds = SQLObjectOf(h).DataSet;
        QStringList out;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            const tamsel::dataset::TField& f = ds.field(i);
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(f.fieldName())
                       .arg(int(f.dataType()))
                       .arg(f.size())
                       .arg(FieldIsNull(h, f.fieldName()) ? QStringLiteral("<null>")
                                                          : GetFieldAs(h, f.fieldName(), vAsString).toString());
        }
        return out;
    }
};

TEST_P(BoundRows, AreTheRowsOfTheTextWithItsValuesWrittenIn) {
    const int c = connect(GetParam(), QStringLiteral("MAIN"), QStringLiteral("bound_rows"));
    ASSERT_GE(c, 0);
    ExecSQL("drop table if exists t; create table t (id integer, i2 int2, i8 int8, n numeric(20,4), f4 float4, "
            "f8 float8, m money, b bool, tx text, vc varchar(10), ch char(3), d date, tm time, tt timetz, "
            "ts timestamp, tz timestamptz, iv interval, by bytea, u uuid, j json, nm name); "
            "insert into t values (1, 2, 9007199254740993, 12345678.1234, 1.5, 0.30000000000000004, 1234.56, true, "
            "'текст', 'abc', 'x', '2024-02-29', '13:14:15.123456', '08:11:12+03', '2024-03-31 02:30:00', "
            "'2024-10-27 01:30:00+00', '1 day 02:03:04', '\\x00ff', 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11', "
            "'{\"a\": 1}', 'nm'), (2, null, null, null, null, null, null, null, null, null, null, null, null, "
            "null, null, null, null, null, null, null, null)",
            c);
    for (const int id : {1, 2}) {
        SCOPED_TRACE(id);
        const int written = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(written, QStringLiteral("select *, xmin as x from t where id = %1").arg(id), false);
        SQLOpen(written);
        const int bound = CreateSQL(c, oUniQuery, QString(), false);
        SetSQLText(bound, "select *, xmin as x from t where id = :id", false);
        SetParamAs(bound, "id", id, vAsInteger);
        SQLOpen(bound);
        const QStringList expected = fields(written), got = fields(bound);
        EXPECT_EQ(expected.join('\n').toStdString(), got.join('\n').toStdString());
        FreeSQL(written);
        FreeSQL(bound);
    }
    FreeConnection(c);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BoundRows, ::testing::ValuesIn(tamsel::test::kThreePgKinds),
                         tamsel::test::TestNameOf);

} // namespace

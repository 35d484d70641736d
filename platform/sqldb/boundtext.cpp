#include "platform/sqldb/boundtext.h"

#include "platform/dataset/fieldtypes.h"
#include "platform/sqldb/pgodbcsession.h"
#include "platform/sqldb/pgparamtypes.h"
#include "platform/sqldb/pgscanner.h"
#include "platform/sqldb/pgsession.h"
#include "platform/sqldb/pgsessionsettings.h"
#include "platform/sqldb/pgtexteffects.h"

#include <limits>
#include <optional>

namespace tamsel::sqldb {

using namespace tamsel::dataset;

namespace {

// Type OIDs.
namespace type {
constexpr unsigned kBool = 16, kBytea = 17, kInt8 = 20, kInt4 = 23, kText = 25, kDate = 1082, kTime = 1083,
                   kTimeStampTz = 1184, kNumeric = 1700;
}

// A value's own kind: the type it is written for where its place says
// nothing, and, for numbers and Booleans, the type its placeholder is cast
// to (that of a literal of the value: psql's "5", "5000000000", "1.5",
// "true"); texts, dates and times and bytes go as their texts.
struct TOwnKind {
    unsigned type;
    const char* cast = nullptr;
};

TOwnKind OwnKind(const TPgParam& p) {
    const QVariant& v = p.value;
    if (IsNullValue(v)) {
        // Null of a parameter given a type says what it is.
        switch (p.type) {
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return {type::kInt4, "integer"};
        case ftLargeint: return {type::kInt8, "bigint"};
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return {type::kNumeric, "numeric"};
        case ftBoolean: return {type::kBool, "boolean"};
        default: return {type::kText};
        }
    }
    switch (v.typeId()) {
    case QMetaType::Bool: return {type::kBool, "boolean"};
    case QMetaType::Int: case QMetaType::Short: case QMetaType::SChar: case QMetaType::UShort: case QMetaType::UChar:
        return {type::kInt4, "integer"};
    case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong: case QMetaType::ULong:
    case QMetaType::ULongLong: {
        bool signedFits = false;
        const qlonglong n = v.toLongLong(&signedFits);
        const bool unsignedType = v.typeId() == QMetaType::ULong || v.typeId() == QMetaType::ULongLong ||
                                  v.typeId() == QMetaType::UInt;
        if (unsignedType && v.toULongLong() > qulonglong(std::numeric_limits<qlonglong>::max()))
            return {type::kNumeric, "numeric"};
        if (n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            return {type::kInt4, "integer"};
        return {type::kInt8, "bigint"};
    }
    case QMetaType::Double: case QMetaType::Float: return {type::kNumeric, "numeric"};
    case QMetaType::QDate: return {type::kDate};
    case QMetaType::QTime: return {type::kTime};
    case QMetaType::QDateTime: return {type::kTimeStampTz};
    case QMetaType::QByteArray: return {type::kBytea};
    default: return p.type == ftBCD || p.type == ftFMTBcd ? TOwnKind{type::kNumeric, "numeric"} : TOwnKind{type::kText};
    }
}

// A placeholder as it goes: the value, and the SQL around the mark ("%1").
struct TPlace {
    QVariant value;
    QString form = QStringLiteral("%1");
};

// The statements of a text (their [start, end) in it, a statement's end
// just after its semicolon), as the server's scanner cuts them; those that
// hold nothing but comments are left out.
std::vector<std::pair<qsizetype, qsizetype>> StatementSpans(const QString& text, bool standardStrings) {
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    TPgScanner scanner(text, standardStrings);
    qsizetype start = 0;
    bool tokens = false;
    for (TPgScanner::Kind kind; scanner.next(kind);) {
        if (kind != TPgScanner::End) {
            tokens = true;
            continue;
        }
        if (tokens)
            spans.emplace_back(start, scanner.position());
        start = scanner.position();
        tokens = false;
    }
    if (tokens)
        spans.emplace_back(start, text.size());
    return spans;
}

// One statement of the text and its placeholders (offsets in the text).
class TStatement {
public:
    TStatement(QStringView text, qsizetype start, qsizetype end, std::vector<qsizetype> offsets)
        : text_(text), start_(start), end_(end), offsets_(std::move(offsets)) {}

    size_t count() const { return offsets_.size(); }

    // The statement with its placeholders in their forms, marked "$1", "$2",
    // ... (or "?"), from start (the statement's or an earlier point) on.
    QString compose(const std::vector<QString>& forms, bool dollar, qsizetype from = -1) const {
        QString out;
        qsizetype copied = from < 0 ? start_ : from;
        for (size_t i = 0; i < offsets_.size(); ++i) {
            out += text_.mid(copied, offsets_[i] - copied);
            const QString mark = dollar ? QStringLiteral("$%1").arg(i + 1) : QStringLiteral("?");
            out += forms[i].arg(mark);
            copied = offsets_[i] + 1;
        }
        out += text_.mid(copied, end_ - copied);
        return out;
    }

private:
    QStringView text_;
    qsizetype start_, end_;
    std::vector<qsizetype> offsets_;
};

// How one placeholder goes, the statement described (types) or not.
TPlace Place(const QSqlDriver* driver, const TStatement& st, size_t i,
             const std::optional<std::vector<unsigned>>& types, const TPgParam& p, int moneyDecimals) {
    const TOwnKind own = OwnKind(p);
    const auto ownKind = [&] {
        TPlace place{PgParamText(p, own.type, moneyDecimals).value};
        if (own.cast)
            place.form = QStringLiteral("cast(%1 as %2)").arg(QStringLiteral("%1"), QLatin1String(own.cast));
        return place;
    };
    if (!types || i >= types->size())
        return ownKind();
    const unsigned type = (*types)[i];
    if (type == type::kText && own.cast && !IsNullValue(p.value)) {
        // Text may be the server's fallback: a number stays a number where
        // the statement takes it so.
        std::vector<QString> forms(st.count(), QStringLiteral("%1"));
        forms[i] = QStringLiteral("cast(%1 as %2)").arg(QStringLiteral("%1"), QLatin1String(own.cast));
        if (PgParamTypes(driver, st.compose(forms, true)))
            return ownKind();
    }
    const TPgParamText t = PgParamText(p, type, moneyDecimals);
    TPlace place{t.value};
    if (t.asMoney)
        place.form = QStringLiteral("cast(cast(%1 as numeric) as money)");
    return place;
}

} // namespace

TBoundText BindText(const QSqlDriver* driver, const QString& text, const std::vector<qsizetype>& offsets,
                    const std::vector<TPgParam>& params) {
    TBoundText bound{text, {}, {}};
    for (const TPgParam& p : params)
        bound.values << p.value;
    if ((!PgSessionOf(driver) && !PgOdbcSessionOf(driver)) || offsets.size() != params.size())
        return bound; // no PostgreSQL session: the values go as they are
    CheckStatementText(driver, text);
    const bool standardStrings = PgParameterStatus(driver, "standard_conforming_strings") != QLatin1String("off");
    const int moneyDecimals = MoneyDecimalsOf(driver);
    bound.text.clear();
    bound.values.clear();
    qsizetype copied = 0;
    size_t next = 0; // the first placeholder not yet placed
    // After a statement that may change the types, the later statements of
    // the text cannot be described ahead.
    bool changed = false;
    for (const auto& [start, end] : StatementSpans(text, standardStrings)) {
        std::vector<qsizetype> own;
        const size_t first = next;
        for (; next < offsets.size() && offsets[next] < end; ++next)
            own.push_back(offsets[next]);
        const TStatement st(text, start, end, std::move(own));
        std::vector<QString> forms(st.count(), QStringLiteral("%1"));
        TBoundStatement statement;
        if (st.count() > 0) {
            const std::optional<std::vector<unsigned>> types =
                changed ? std::nullopt : PgParamTypes(driver, st.compose(forms, true));
            for (size_t i = 0; i < st.count(); ++i) {
                const TPlace place = Place(driver, st, i, types, params[first + i], moneyDecimals);
                forms[i] = place.form;
                statement.values << place.value;
            }
        }
        statement.text = st.compose(forms, true);
        bound.text += st.compose(forms, false, copied);
        bound.values += statement.values;
        bound.statements.push_back(std::move(statement));
        copied = end;
        changed = changed || PgTextEffects(text.mid(start, end - start), standardStrings).types;
    }
    bound.text += QStringView(text).mid(copied);
    return bound;
}

} // namespace tamsel::sqldb

/*
 * Reads the texts a PostgreSQL server writes values in and turns them into numbers, dates, times
 * or kept texts. The number readers lean on std::from_chars, which must consume the whole text.
 * The date and time readers parse with the dataset's ISO parser and keep as text any value a Qt
 * type would lose or cannot hold. The loaders store a reading into a row through the row loader's
 * typed setters where possible, and the value as read otherwise.
 */
#include "platform/sqldb/pgtextvalues.h"

#include "platform/dataset/datetimevalues.h"
#include "platform/dataset/fieldtypes.h"
#include "platform/dataset/rowloader.h"
#include "platform/sqldb/pgintervaltext.h"

#include <QString>
#include <charconv>
#include <limits>

namespace tamsel::sqldb {

namespace {

// The whole text as one number of the type (no blanks, no sign but a minus).
template <typename T> bool WholeNumberText(const char* p, int n, T* out) {
    // from_chars takes no leading plus or blanks, and for a double it also takes "nan" and "inf"
    // in any case; an out-of-range number sets ec, so it is refused.
    const auto r = std::from_chars(p, p + n, *out);
    return r.ec == std::errc() && r.ptr == p + n;
}

} // namespace

bool PgIntegerText(const char* p, int n, qint32* out) { return WholeNumberText(p, n, out); }
bool PgIntegerText(const char* p, int n, qint64* out) { return WholeNumberText(p, n, out); }
bool PgRealText(const char* p, int n, double* out) { return WholeNumberText(p, n, out); }

// Every character but a digit, a minus or an opening parenthesis is skipped, so "$1,234.56" with
// two decimals gives units 123456 and 123456 / 100 = 1234.56.
bool PgMoneyText(const char* p, int n, int decimals, double* out) {
    if (decimals < 0 || decimals > 18)
        return false;
    qint64 units = 0;
    int digits = 0;
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            // Refuses before units * 10 + 9 could pass the qint64 maximum.
            if (units > (std::numeric_limits<qint64>::max() - 9) / 10)
                return false;
            units = units * 10 + (c - '0');
            ++digits;
        } else if (c == '-' || c == '(') {
            negative = true;
        }
    }
    if (digits == 0)
        return false;
    double scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    *out = double(negative ? -units : units) / scale;
    return true;
}

QVariant PgNumericText(const char* p, int n) {
    double v = 0;
    if (!PgRealText(p, n, &v))
        return {};
    // Fifteen significant digits or fewer: every such decimal is the
    // shortest text of its double.
    int digits = 0;
    // Leading zeros are not counted, so "0.0012" counts 2; zeros after the first other digit
    // count, and so do an exponent's digits.
    for (int i = 0; i < n; ++i)
        if (p[i] >= '0' && p[i] <= '9' && (digits > 0 || p[i] != '0'))
            ++digits;
    if (digits <= 15)
        return v;
    const QString text = QString::fromLatin1(p, n);
    // Past fifteen digits the text is kept unless DoubleHoldsDecimal accepts that the double
    // stands for it.
    if (!dataset::DoubleHoldsDecimal(text))
        return text;
    return v;
}

QVariant PgTimeStampText(const char* p, int n) {
    const QString text = QString::fromLatin1(p, n);
    if (dataset::IsDateWithoutValue(text))
        return text;
    dataset::TIsoDateTime iso;
    if (!dataset::ParseIsoDateTime(text, &iso) || !iso.date.isValid())
        return {};
    if (iso.finer)
        return text;
    return iso.value();
}

QVariant PgDateText(const char* p, int n) {
    const QString text = QString::fromLatin1(p, n);
    // Only a ten-character text is tried as a plain ISO date; a longer one goes to the checks
    // below.
    const QDate d = n == 10 ? QDate::fromString(text, Qt::ISODate) : QDate();
    if (d.isValid())
        return d;
    if (dataset::IsDateWithoutValue(text))
        return text;
    // A year of five digits or more.
    dataset::TIsoDateTime iso;
    // Accepted only when the parse found no time past midnight and no zone, so a time stamp's text
    // is not taken for a date.
    if (dataset::ParseIsoDateTime(text, &iso) && iso.date.isValid() && iso.time == QTime(0, 0) && !iso.zoned)
        return text;
    return {};
}

SqlError PgNotIsoDateError(int col, const char* p, int n) {
    // col + 1 gives the column's number counted from one; the result is marked unread because the
    // statement itself ran.
    return SqlError(QStringLiteral("Значение столбца %1 (%2) не прочитано: сервер записал дату не в форме ISO "
                                   "(ГГГГ-ММ-ДД), в которой программа читает даты, а в стиле, который скрипт задал "
                                   "сеансу (DateStyle). Команда set datestyle = 'ISO, DMY' пишет даты в форме ISO, "
                                   "а вводимые читает в порядке день, месяц, год.")
                        .arg(col + 1)
                        .arg(QString::fromUtf8(p, n)))
        .markResultUnread();
}

QString PgIntervalValue(int col, const char* p, int n) {
    if (std::optional<QString> text = PgIntervalText(p, n))
        return *text;
    // Thrown rather than returned, since the caller gets a QString.
    throw SqlError(QStringLiteral("Значение столбца %1 (%2) не прочитано: сервер записал интервал в виде, которого "
                                  "программа не знает.")
                       .arg(col + 1)
                       .arg(QString::fromUtf8(p, n)))
        .markResultUnread();
}

QVariant PgTimeText(const char* p, int n) {
    const QString text = QString::fromLatin1(p, n);
    dataset::TIsoDateTime iso;
    // A text carrying a valid date is a time stamp, not a time, so it stays text; this reader
    // never returns an invalid value.
    if (!dataset::ParseIsoDateTime(text, &iso) || iso.date.isValid() || iso.finer || iso.zoned)
        return text;
    return iso.time;
}

bool LoadPgTimeStampText(dataset::TRowLoader& load, int col, const char* p, int n) {
    const QVariant v = PgTimeStampText(p, n);
    if (!v.isValid())
        return false;
    const QDateTime dt = v.toDateTime();
    // Stored as the date and time fields only when the local clock reading of those fields gives
    // back the same instant; otherwise the instant or text is stored whole.
    if (v.typeId() == QMetaType::QDateTime && dataset::LocalClock(dt.date(), dt.time()) == dt)
        load.setDateTime(col, dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay());
    else
        load.setValue(col, v);
    return true;
}

void LoadPgTimeText(dataset::TRowLoader& load, int col, const char* p, int n) {
    const QVariant v = PgTimeText(p, n);
    // A kept text (finer than a millisecond, zoned, or unparsed) goes in as the value.
    if (v.typeId() == QMetaType::QTime)
        load.setTime(col, v.toTime().msecsSinceStartOfDay());
    else
        load.setValue(col, v);
}

} // namespace tamsel::sqldb

// Field types: names, storage types and the conversions between values.
#include "platform/dataset/fieldtypes.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QTime>
#include <cmath>

namespace tamsel::dataset {

DatasetError::DatasetError(const QString& message) : std::runtime_error(message.toStdString()) {}

const QStringList& FieldTypeNames() {
    static const QStringList names = {
        "Unknown", "String", "Smallint", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
        "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
        "FmtMemo", "ParadoxOle", "DBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
        "Largeint", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
        "Interface", "IDispatch", "Guid", "TimeStamp", "FMTBcd"};
    return names;
}

bool IsValidFieldType(int type) { return type >= 0 && type < kFieldTypeCount; }

QString FieldTypeName(int type) {
    return type >= 1 && type < kFieldTypeCount ? FieldTypeNames().at(type) : QStringLiteral("Unknown");
}

bool IsStringType(int type) {
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString: case ftMemo: case ftFmtMemo: case ftGuid:
        return true;
    default:
        return false;
    }
}

static bool isByteType(int type) {
    switch (type) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
    case ftTypedBinary: case ftOraBlob: case ftOraClob:
        return true;
    default:
        return false;
    }
}

bool IsBlobType(int type) { return isByteType(type) || type == ftMemo || type == ftFmtMemo; }

bool IsNumericType(int type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftFloat:
    case ftCurrency: case ftBCD: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

QMetaType FieldStorageType(int type) {
    if (IsStringType(type)) return QMetaType::fromType<QString>();
    if (isByteType(type)) return QMetaType::fromType<QByteArray>();
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: return QMetaType::fromType<int>();
    case ftLargeint: return QMetaType::fromType<qlonglong>();
    case ftBoolean: return QMetaType::fromType<bool>();
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return QMetaType::fromType<double>();
    case ftDate: return QMetaType::fromType<QDate>();
    case ftTime: return QMetaType::fromType<QTime>();
    case ftDateTime: case ftTimeStamp: return QMetaType::fromType<QDateTime>();
    default: return QMetaType();
    }
}

TFieldDataType FieldTypeOfValue(const QVariant& v) {
    if (IsNullValue(v)) return ftUnknown;
    switch (v.metaType().id()) {
    case QMetaType::QString: case QMetaType::QChar: return ftString;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar: case QMetaType::UChar:
        return ftSmallint;
    case QMetaType::Int: case QMetaType::UInt: return ftInteger;
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Bool: return ftBoolean;
    case QMetaType::Double: case QMetaType::Float: return ftFloat;
    case QMetaType::QDate: return ftDate;
    case QMetaType::QTime: return ftTime;
    case QMetaType::QDateTime: return ftDateTime;
    case QMetaType::QByteArray: return ftBlob;
    default: return ftVariant;
    }
}

double RoundCurrency(double value) {
    if (!std::isfinite(value)) return value;
    return std::round(value * 10000.0) / 10000.0;
}

static bool isIntegerMeta(int id) {
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

static bool isRealMeta(int id) { return id == QMetaType::Double || id == QMetaType::Float; }

static QString shown(const QVariant& v) {
    QString t = v.toString();
    if (t.size() > 60) t = t.left(60) + "...";
    return t;
}

static DatasetError badValue(const QVariant& v, const char* what) {
    return DatasetError(QStringLiteral("'%1' is not a valid %2 value").arg(shown(v), QLatin1String(what)));
}

// Text to date, time and date-time: the formats of the program's locale
// (day.month.year) and ISO 8601 are accepted.
static QDateTime parseDateTime(const QString& text) {
    const QString s = text.trimmed();
    static const char* const formats[] = {"dd.MM.yyyy HH:mm:ss.zzz", "dd.MM.yyyy HH:mm:ss", "dd.MM.yyyy HH:mm",
                                          "d.M.yyyy H:mm:ss", "d.M.yyyy H:mm", "dd.MM.yyyy", "d.M.yyyy",
                                          "d.M.yy", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) return dt;
        QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid()) return d.startOfDay();
    }
    QDateTime iso = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (iso.isValid()) return iso;
    static const char* const times[] = {"HH:mm:ss.zzz", "HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"};
    for (const char* f : times) {
        QTime t = QTime::fromString(s, QLatin1String(f));
        if (t.isValid()) return QDateTime(QDate(1899, 12, 30), t);
    }
    return {};
}

QByteArray TextToBytes(const QString& text) {
    for (QChar c : text)
        if (c.unicode() > 0xff) return text.toUtf8();
    return text.toLatin1();
}

QString BytesToText(const QByteArray& bytes) {
    bool multiByte = false;
    for (char ch : bytes)
        if (uchar(ch) >= 0x80) {
            multiByte = true;
            break;
        }
    if (multiByte) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (!utf8.hasError()) {
            for (QChar c : text)
                if (c.unicode() > 0xff) return text;
        }
    }
    return QString::fromLatin1(bytes);
}

QString VariantToText(const QVariant& v) {
    if (IsNullValue(v)) return QString();
    switch (v.metaType().id()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: case QMetaType::Float: {
        double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 1e15) return QString::number(qlonglong(d));
        return QString::number(d, 'g', 15);
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("dd.MM.yyyy"));
        return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    }
    case QMetaType::QByteArray: return BytesToText(v.toByteArray());
    default: return v.toString();
    }
}

qlonglong VariantToInteger(const QVariant& v) {
    if (IsNullValue(v)) return 0;
    const int id = v.metaType().id();
    if (isIntegerMeta(id)) return v.toLongLong();
    if (id == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (isRealMeta(id)) {
        double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) throw badValue(v, "integer");
        return qlonglong(std::llround(d));
    }
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        bool ok = false;
        qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (!ok) throw badValue(v, "integer");
        return n;
    }
    bool ok = false;
    qlonglong n = v.toLongLong(&ok);
    if (!ok) throw badValue(v, "integer");
    return n;
}

// Days since 30.12.1899 with the time as a fraction: how date-times read
// as numbers.
static double dateTimeToNumber(const QDateTime& dt) {
    static const QDate epoch(1899, 12, 30);
    double days = double(epoch.daysTo(dt.date()));
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

double VariantToFloat(const QVariant& v) {
    if (IsNullValue(v)) return 0.0;
    const int id = v.metaType().id();
    if (isRealMeta(id) || isIntegerMeta(id)) return v.toDouble();
    if (id == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    if (id == QMetaType::QString || id == QMetaType::QByteArray) {
        QString s = v.toString().trimmed();
        bool ok = false;
        double d = s.toDouble(&ok);
        if (!ok) d = QLocale::system().toDouble(s, &ok);
        if (!ok && s.count(QLatin1Char(',')) == 1 && !s.contains(QLatin1Char('.'))) {
            s.replace(QLatin1Char(','), QLatin1Char('.'));
            d = s.toDouble(&ok);
        }
        if (!ok) throw badValue(v, "floating point");
        return d;
    }
    if (id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime)
        return dateTimeToNumber(VariantToDateTime(v));
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok) throw badValue(v, "floating point");
    return d;
}

QDateTime VariantToDateTime(const QVariant& v) {
    if (IsNullValue(v)) return QDateTime();
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    case QMetaType::QTime: return QDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QString: case QMetaType::QByteArray: {
        QDateTime dt = parseDateTime(v.toString());
        if (!dt.isValid()) throw badValue(v, "date and time");
        return dt;
    }
    default:
        break;
    }
    const int id = v.metaType().id();
    if (isRealMeta(id) || isIntegerMeta(id)) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 3e6) throw badValue(v, "date and time");
        const double days = std::trunc(d);
        const qint64 ms = qint64(std::llround(std::fabs(d - days) * 86400000.0));
        QDateTime dt(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0));
        return dt.addMSecs(ms);
    }
    throw badValue(v, "date and time");
}

bool VariantToBoolean(const QVariant& v) {
    if (IsNullValue(v)) return false;
    const int id = v.metaType().id();
    if (id == QMetaType::Bool) return v.toBool();
    if (isIntegerMeta(id)) return v.toLongLong() != 0;
    if (isRealMeta(id)) return v.toDouble() != 0.0;
    if (id == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")) return true;
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0")) return false;
    }
    throw badValue(v, "Boolean");
}

QByteArray VariantToBytes(const QVariant& v) {
    if (IsNullValue(v)) return QByteArray();
    if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
    // Text maps character c to byte c, so binary text round-trips.
    return TextToBytes(VariantToText(v));
}

void CoerceToFieldType(QVariant& v, int type) {
    if (IsNullValue(v)) {
        if (v.isValid()) v = QVariant();
        return;
    }
    const QMetaType target = FieldStorageType(type);
    if (!target.isValid()) return;
    if (v.metaType() == target) {
        if (type == ftCurrency) v = RoundCurrency(v.toDouble());
        return;
    }
    switch (target.id()) {
    case QMetaType::QString:
        v = VariantToText(v);
        return;
    case QMetaType::Int: {
        const qlonglong n = VariantToInteger(v);
        if (n < INT_MIN || n > INT_MAX) throw badValue(v, "integer");
        v = int(n);
        return;
    }
    case QMetaType::LongLong: v = VariantToInteger(v); return;
    case QMetaType::Bool: v = VariantToBoolean(v); return;
    case QMetaType::Double: {
        const double d = VariantToFloat(v);
        v = type == ftCurrency ? RoundCurrency(d) : d;
        return;
    }
    case QMetaType::QDate: v = VariantToDateTime(v).date(); return;
    case QMetaType::QTime: v = VariantToDateTime(v).time(); return;
    case QMetaType::QDateTime: v = VariantToDateTime(v); return;
    case QMetaType::QByteArray: v = VariantToBytes(v); return;
    default: return;
    }
}

QVariant CoercedToFieldType(QVariant v, int type) {
    CoerceToFieldType(v, type);
    return v;
}

}  // namespace tamsel::dataset

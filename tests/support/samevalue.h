// Strict equality of two values for tests that compare what a reader gives
// back with what went in: the same type and the same value, down to null
// strings and byte arrays, the bits of a real and the time zone kind of a
// date-time (QVariant's own == is looser on each of these).
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <cstring>

namespace tamsel::test {

inline bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid()) return false;
    if (!a.isValid()) return true;
    if (a.typeId() != b.typeId()) return false;
    switch (a.typeId()) {
    case QMetaType::QString: {
        const QString x = a.toString(), y = b.toString();
        return x == y && x.isNull() == y.isNull();
    }
    case QMetaType::QByteArray: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x == y && x.isNull() == y.isNull();
    }
    case QMetaType::Double: {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case QMetaType::QDateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x.isValid() == y.isValid() && x == y && x.timeSpec() == y.timeSpec() && x.date() == y.date() &&
               x.time() == y.time();
    }
    default:
        return a == b;
    }
}

}  // namespace tamsel::test

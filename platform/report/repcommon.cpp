/*
 * Converts colours and numbers to and from the text that the report file formats use.
 */
#include "platform/report/repcommon.h"

namespace tamsel::report {

QString ColorToText(QRgb color) {
    if (IsNoColor(color))
        return QStringLiteral("none");
    // The alpha byte is dropped and the rest is padded to six hex digits, so opaque red 0xffff0000
    // gives "#ff0000".
    return QStringLiteral("#%1").arg(color & 0xffffffu, 6, 16, QLatin1Char('0'));
}

bool ColorFromText(const QString& text, QRgb& color) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        color = kNoColor;
        return true;
    }
    if (t.size() != 7 || t.at(0) != QLatin1Char('#'))
        return false;
    bool ok = false;
    const uint rgb = t.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    // A parsed colour is always opaque, so "#000000" reads back as kBlack, never as no colour.
    color = 0xff000000u | rgb;
    return true;
}

QString NumberToText(double value) {
    QString s = QString::number(value, 'g', 17);
    // Prefer the shortest form that reads back the same.
    for (int precision = 6; precision < 17; ++precision) {
        const QString shorter = QString::number(value, 'g', precision);
        if (shorter.toDouble() == value) {
            s = shorter;
            break;
        }
    }
    return s;
}

} // namespace tamsel::report

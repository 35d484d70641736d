// What every part of the report engine shares: its units, its errors and
// the colour and number helpers of its file formats.
//
// Positions and sizes are kept in units of 1/96 inch as doubles, whatever
// the device a page is later drawn on; fonts are sized in points. A colour
// with zero alpha means "none" (no fill, no frame).
#pragma once

#include <QRgb>
#include <QString>
#include <new>
#include <stdexcept>

namespace tamsel::report {

inline constexpr double kUnitsPerInch = 96.0;
inline double MmToUnits(double mm) { return mm * kUnitsPerInch / 25.4; }
inline double UnitsToMm(double units) { return units * 25.4 / kUnitsPerInch; }
inline double UnitsToPoints(double units) { return units * 72.0 / kUnitsPerInch; }

// The largest position or size a file may give (about 26 metres): keeps
// damaged numbers from reaching the painter or an image allocation.
inline constexpr double kMaxUnits = 100000.0;

inline constexpr QRgb kNoColor = 0x00000000u;
inline constexpr QRgb kBlack = 0xff000000u;
inline constexpr QRgb kWhite = 0xffffffffu;
inline bool IsNoColor(QRgb c) { return qAlpha(c) == 0; }

// "#rrggbb", or "none" for a colour with zero alpha.
QString ColorToText(QRgb color);
// The inverse; false for anything else.
bool ColorFromText(const QString& text, QRgb& color);

// A number as the file formats write it: shortest round-trip form, "." as
// the decimal separator.
QString NumberToText(double value);

// Any failure of the engine: a damaged template, an expression that does
// not parse or evaluate, a dataset that is not there. The message is meant
// for the user.
class ERepError : public std::runtime_error {
public:
    explicit ERepError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// The message of any exception: a report error's own text, "out of memory"
// (as scripts say it) for a failed allocation, whose what() means nothing
// to a user, else what() read as UTF-8.
inline QString ErrorText(const std::exception& e) {
    if (auto* r = dynamic_cast<const ERepError*>(&e))
        return r->message();
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("out of memory");
    return QString::fromUtf8(e.what());
}

// A file that is not one of ours, or one that is damaged.
class ERepFormatError : public ERepError {
public:
    using ERepError::ERepError;
};

} // namespace tamsel::report

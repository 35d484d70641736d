// TPBNumEdit: a line edit for one number.
//
// It takes what the locale lets a user type in a number (base/typednumber.h):
// one leading minus, digits, the locale's group separators where a group of
// three digits begins, and, when it has decimals, one decimal separator
// followed by at most that many digits. A key that makes the text no number,
// or one whose size exceeds the maximum value (when one is set), is refused
// as it is typed. The text is right-aligned, and when editing ends (or a
// value is set) it is written with exactly the edit's decimals, without
// groups, and with the locale's own decimal separator, so "1 000,5" in an
// edit of two decimals under a Russian locale becomes "1000,50". A group
// left short when editing ends counts its digits as typed ("1 00" is 100).
// An empty text stays empty, and so does one left with no digit ("-", ","):
// it is no number.
#pragma once

#include <QLineEdit>

#include <optional>

namespace tamsel::widgets {

class TPBNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TPBNumEdit(QWidget* parent = nullptr);

    int Decimals() const { return decimals_; }
    void SetDecimals(int decimals);
    // 0: no limit; otherwise values lie between -max and max.
    double MaxValue() const { return maxValue_; }
    void SetMaxValue(double maxValue);

    // The number shown (0 for a text that is no number).
    double Value() const;
    // The number shown; none for a text that is no number (empty, a lone
    // sign or separator).
    std::optional<double> Number() const;
    qlonglong AsInteger() const;
    void SetValue(double value);
    // The number as the edit writes it ("" for an empty text).
    QString FormattedText() const;
    // A text as the edit writes it ("" for one that is no number).
    QString FormattedText(const QString& text) const;
    // Writes the text as the edit writes it, as when editing ends, so that
    // what is shown is the value read.
    void Reformat();

private:
    QString Written(double value) const;

    int decimals_ = 0;
    double maxValue_ = 0;
};

} // namespace tamsel::widgets

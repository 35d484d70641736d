// TPBNumEdit: a line edit for one number.
//
// It takes digits, one leading minus and, when it has decimals, one decimal
// separator ("." or ",") followed by at most that many digits; a number
// whose size exceeds the maximum value (when one is set) is refused as it
// is typed. The text is right-aligned, and when editing ends (or a value is
// set) it is written with exactly the edit's decimals and "." as the
// separator, so "12,5" in an edit of two decimals becomes "12.50". An
// empty text stays empty: it is no number.
#pragma once

#include <QLineEdit>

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

    // The number shown (0 for an empty text).
    double Value() const;
    qlonglong AsInteger() const;
    void SetValue(double value);
    // The number as the edit writes it ("" for an empty text).
    QString FormattedText() const;

private:
    void Reformat();

    int decimals_ = 0;
    double maxValue_ = 0;
};

} // namespace tamsel::widgets

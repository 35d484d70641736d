/*
 * Backs TPBNumEdit with a validator that reads each edit through base::ReadTypedNumber with the
 * edit's decimals, and refuses texts that are wrong or above the maximum. Value, Number and
 * FormattedText read the trimmed text with -1 in place of the decimals. Written clamps a value to
 * the maximum and writes it with the edit's decimals and the locale's decimal point. When editing
 * finishes, Reformat runs, and the text is replaced only when its written form differs.
 */
#include "platform/widgets/numedit.h"

#include "base/typednumber.h"

#include <QValidator>
#include <algorithm>
#include <cmath>

namespace tamsel::widgets {

namespace {

base::TTypedNumber Read(const QString& text, int decimals) {
    return base::ReadTypedNumber(text, base::TypedNumberSeparators(), decimals);
}

class TNumberValidator : public QValidator {
public:
    // The validator is parented to the edit, so the edit owns it; the const_cast exists only
    // because QObject wants a non-const parent.
    TNumberValidator(const TPBNumEdit* edit) : QValidator(const_cast<TPBNumEdit*>(edit)), edit_(edit) {}

    // What is typed, blanks and all: a blank that groups nothing is refused.
    State validate(QString& input, int&) const override {
        const base::TTypedNumber number = Read(input, edit_->Decimals());
        if (number.State == base::TTypedState::Wrong)
            return Invalid;
        // An unfinished group only grows: its digits so far already count.
        const std::optional<double> value = number.Value();
        // The limit applies only when a maximum is set: with a maximum of 100, typing "15" and
        // then "0" makes 150, and that key is refused.
        if (value && edit_->MaxValue() > 0 && std::fabs(*value) > edit_->MaxValue())
            return Invalid;
        // Any state that is not Wrong and not a complete number is Intermediate: QLineEdit keeps
        // it, and calls fixup when editing ends on it.
        return number.State == base::TTypedState::Number ? Acceptable : Intermediate;
    }

    // Editing ends on an unfinished text: written as the edit writes it.
    void fixup(QString& input) const override { input = edit_->FormattedText(input); }

private:
    const TPBNumEdit* edit_;
};

} // namespace

TPBNumEdit::TPBNumEdit(QWidget* parent) : QLineEdit(parent) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new TNumberValidator(this));
    connect(this, &QLineEdit::editingFinished, this, &TPBNumEdit::Reformat);
}

void TPBNumEdit::SetDecimals(int decimals) {
    // Decimals are clamped to 0..15, and the shown text is rewritten to the new count at once.
    decimals_ = std::clamp(decimals, 0, 15);
    Reformat();
}

void TPBNumEdit::SetMaxValue(double maxValue) {
    // A negative maximum becomes 0, which means no limit.
    maxValue_ = std::max(0.0, maxValue);
    Reformat();
}

double TPBNumEdit::Value() const { return Number().value_or(0); }

std::optional<double> TPBNumEdit::Number() const { return Read(text().trimmed(), -1).Value(); }

// llround rounds halves away from zero: 2.5 gives 3, and -2.5 gives -3.
qlonglong TPBNumEdit::AsInteger() const { return qlonglong(std::llround(Value())); }

QString TPBNumEdit::FormattedText() const { return FormattedText(text()); }

QString TPBNumEdit::FormattedText(const QString& text) const {
    const std::optional<double> value = Read(text.trimmed(), -1).Value();
    // A text that is no number gives "", so Reformat leaves an empty text empty and empties one
    // that is a lone sign.
    return value ? Written(*value) : QString();
}

QString TPBNumEdit::Written(double value) const {
    if (maxValue_ > 0)
        value = std::clamp(value, -maxValue_, maxValue_);
    // QString::number with 'f' always writes '.', which is then swapped for the locale's point:
    // 1000.5 with two decimals under a comma locale gives "1000,50".
    QString text = QString::number(value, 'f', decimals_);
    const QChar point = base::WrittenDecimalPoint(base::TypedNumberSeparators());
    if (point != u'.')
        text.replace(u'.', point);
    return text;
}

void TPBNumEdit::SetValue(double value) { setText(Written(value)); }

void TPBNumEdit::Reformat() {
    const QString formatted = FormattedText();
    if (formatted != text())
        setText(formatted);
}

} // namespace tamsel::widgets

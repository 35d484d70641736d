#include "platform/widgets/numedit.h"

#include <QRegularExpression>
#include <QValidator>
#include <algorithm>
#include <cmath>

namespace tamsel::widgets {

namespace {

class TNumberValidator : public QValidator {
public:
    TNumberValidator(const TPBNumEdit* edit) : QValidator(const_cast<TPBNumEdit*>(edit)), edit_(edit) {}

    State validate(QString& input, int&) const override {
        const QString text = input.trimmed();
        if (text.isEmpty() || text == QLatin1String("-"))
            return Intermediate;
        const int decimals = edit_->Decimals();
        const QString pattern = decimals > 0 ? QStringLiteral("^-?\\d*([.,]\\d{0,%1})?$").arg(decimals)
                                             : QStringLiteral("^-?\\d*$");
        if (!QRegularExpression(pattern).match(text).hasMatch())
            return Invalid;
        QString number = text;
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!ok)
            return Intermediate; // "-.", "."
        if (edit_->MaxValue() > 0 && std::fabs(value) > edit_->MaxValue())
            return Invalid;
        return Acceptable;
    }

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
    decimals_ = std::clamp(decimals, 0, 15);
    Reformat();
}

void TPBNumEdit::SetMaxValue(double maxValue) {
    maxValue_ = std::max(0.0, maxValue);
    Reformat();
}

double TPBNumEdit::Value() const {
    QString number = text().trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = number.toDouble(&ok);
    return ok ? value : 0;
}

qlonglong TPBNumEdit::AsInteger() const { return qlonglong(std::llround(Value())); }

QString TPBNumEdit::FormattedText() const {
    QString number = text().trimmed();
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    double value = number.toDouble(&ok);
    if (!ok)
        return QString();
    if (maxValue_ > 0)
        value = std::clamp(value, -maxValue_, maxValue_);
    return QString::number(value, 'f', decimals_);
}

void TPBNumEdit::SetValue(double value) {
    if (maxValue_ > 0)
        value = std::clamp(value, -maxValue_, maxValue_);
    setText(QString::number(value, 'f', decimals_));
}

void TPBNumEdit::Reformat() {
    const QString formatted = FormattedText();
    if (formatted != text())
        setText(formatted);
}

} // namespace tamsel::widgets

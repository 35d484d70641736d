/*
 * Builds the two refusal messages from fixed Russian templates, filling in the quoted text and the
 * kind's wording, or the two type names.
 */
#include "base/conversionmessages.h"

namespace tamsel::base {

QString NotAValueMessage(const QString& text, TValueKind kind) {
    QString what;
    // A kind outside the five listed leaves what empty, so the message ends after the verb.
    switch (kind) {
    case TValueKind::Integer: what = QStringLiteral("целым числом"); break;
    case TValueKind::Float: what = QStringLiteral("вещественным числом"); break;
    case TValueKind::Boolean: what = QStringLiteral("логическим значением"); break;
    case TValueKind::Date: what = QStringLiteral("датой"); break;
    case TValueKind::DateTime: what = QStringLiteral("датой и временем"); break;
    }
    // The two-argument arg fills %1 and %2 in one pass, so a "%2" inside text is not replaced
    // again.
    return QStringLiteral("'%1' не является %2").arg(text, what);
}

QString CannotConvertMessage(const QString& fromType, const QString& toType) {
    return QStringLiteral("Значение типа (%1) нельзя преобразовать в тип (%2)").arg(fromType, toType);
}

} // namespace tamsel::base

// The messages with which the program refuses a value it cannot convert to
// the type asked for (StrToFloat of a text that is no number, a field's
// value read as a date, a property that takes an integer). Scripts meet them
// as run-time errors and users in message boxes, so they are worded in
// Russian as every other message; the text refused is quoted as given, an
// empty one as ''.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QString>

namespace tamsel::base {

// What a text was to be read as.
enum class TValueKind { Integer, Float, Boolean, Date, DateTime };

// "'<text>' не является ..." with the kind named.
QString NotAValueMessage(const QString& text, TValueKind kind);

// A value of a type that has no reading as the other type ("(Null)" as a
// date): both type names as given, in parentheses.
QString CannotConvertMessage(const QString& fromType, const QString& toType);

} // namespace tamsel::base

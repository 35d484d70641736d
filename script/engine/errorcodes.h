// The engine's error codes: 1 to 45 arise while compiling and evaluating,
// codes from 0x8000 on are run-time errors that TRY ... EXCEPT can catch.
#pragma once

#include <QtGlobal>

namespace tamsel::engine {

// The underlying type quint16 keeps every code in two bytes, and each value is written out, so
// reordering or inserting entries never renumbers an existing code.
enum ErrorCode : quint16 {
    // erNone is zero, so a zero code means no error; the compile and evaluation codes run without
    // gaps from 1 to 45.
    erNone = 0, erCanNotRead = 1, erCanNotWrite = 2, erUnknownIdentifier = 3, erIdentifierExpected = 4,
    erSemicolonExpected = 5, erBeginExpected = 6, erDuplicateIdentifier = 7, erUnexpectedEof = 8,
    erColonExpected = 9, erSyntax = 10, erString = 11, erStatement = 12, erAssignmentExpected = 13,
    erTypeMismatch = 14, erExpression = 15, erRoundOpenExpected = 16, erRoundCloseExpected = 17,
    erVariableExpected = 18, erCommaExpected = 19, erThenExpected = 20, erPeriodExpected = 21,
    erParameter = 22, erToExpected = 23, erDoExpected = 24, erOfExpected = 25, erEndExpected = 26,
    erOpenBlockExpected = 27, erCloseBlockExpected = 28, erConstantExpected = 29, erIsExpected = 30,
    erIntegerVariableExpected = 31, erCloseRoundExpected = 32, erUntilExpected = 33,
    erClassNotAllowed = 34, erClassTypeExpected = 35, erCanNotOverride = 36, erUnsatisfiedForward = 37,
    erConstructorExpected = 38, erNoInherited = 39, erCanNotReadOrWrite = 40, erObjectExpected = 41,
    erComment = 42, erChar = 43, erExceptExpected = 44, erStringExpected = 45,
    // Run-time codes start at 0x8000 and end at 0x800A, so bit 15 alone separates them from every
    // compile code below them.
    erUnitNotFound = 0x8000, erClassNotCreated = 0x8001, erOutOfRange = 0x8002, erDivideByZero = 0x8003,
    erNotSupported = 0x8004, erStop = 0x8005, erClassFreed = 0x8006, erClassRefNotAssigned = 0x8007,
    erVariantNil = 0x8008, erCustom = 0x8009, erOutOfMemory = 0x800A
};

} // namespace tamsel::engine

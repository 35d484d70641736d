// The part of the generated differential scripts that uses every kind of
// value the interpreter computes unboxed: a function Tt with parameters
// and local variables of each kind, called from a loop of the main block
// often enough that its body and the loop's body run decoded.
#pragma once

#include "script_generator.h"

#include <QString>
#include <QStringList>

namespace tamsel::engine::test {

struct TTypedParts {
    QString routine; // function Tt, after the types, globals and methods it uses
    QString calls;   // main-block statements that call it
};

TTypedParts GenerateTypedParts(TChoiceSource& choices);

// The six comparison operators, for both generators.
const QStringList& ComparisonOperators();

} // namespace tamsel::engine::test

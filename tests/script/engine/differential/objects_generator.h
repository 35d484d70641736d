// The part of the generated differential scripts that reads and writes
// properties through getters and setters of a small class hierarchy, copies
// records with text fields whole, and computes with Variants whose contents
// change kind: a procedure Oo called from a loop of the main block often
// enough that its body and its accessors run decoded.
#pragma once

#include "script_generator.h"

#include <QString>

namespace tamsel::engine::test {

struct TObjectParts {
    QString types;   // type declarations, in the TYPE section
    QString globals; // variable declarations, in the globals' VAR section
    QString routine; // the accessors and procedure Oo, after the globals
    QString calls;   // main-block statements that call Oo
};

TObjectParts GenerateObjectParts(TChoiceSource& choices);

} // namespace tamsel::engine::test

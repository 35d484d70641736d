// The part of the generated differential scripts that runs methods over a
// class hierarchy: five levels, two of which add no fields (so that a class
// and its ancestor have as many), methods inherited over those levels,
// overrides that call INHERITED, INHERITED calls from a level that declares
// nothing of the method to the nearest level that does, fields of every
// visibility seen by their bare names and after SELF, properties (one read
// and written through virtual methods, one written through a CONST
// setter), WITH SELF, class references, IS and AS, methods whose parameters
// and locals are named like members of their class and its ancestors, bare
// INHERITED with value, VAR and CONST parameters; and a main-block part that fills an
// array with instances of the classes in a chosen order and runs the same
// call sites on them in other orders, often enough that method bodies and
// loop bodies run decoded.
#pragma once

#include "script_generator.h"

#include <QString>

namespace tamsel::engine::test {

struct THierarchyParts {
    QString types;    // type declarations, for the TYPE section
    QString vars;     // global variables, for the VAR section
    QString routines; // the method bodies, after the types and globals
    QString calls;    // main-block statements
};

THierarchyParts GenerateHierarchyParts(TChoiceSource& choices);

} // namespace tamsel::engine::test

// Micro-ops of numeric decoded expressions (TDecodedExpr::micro): the same
// program as TDecodedExpr::program, each load and operator one small
// record, the commonest pairs of kinds given codes of their own, and a
// fused right operand read by a load of its own before its operator. They
// compute exactly what the program's steps compute (decoded_steps.h); what
// needs more than numbers held unboxed (a value of another type read, an
// error) is handed to the program's steps at the same place.
#pragma once

#include "script/engine/decoded.h"

namespace tamsel::engine {

enum TDecodedMicro : quint8 {
    // loads of variables that are no references, and literals
    dmLocInt, dmLocBool, dmLocDouble, dmLocReal, dmGloInt, dmGloBool, dmGloDouble, dmGloReal,
    dmLitInt, dmLitDouble, dmLitReal,
    // any other load, through DecodedRun::Read with the program's step
    dmRead,
    // LONGINT with LONGINT, REAL or DOUBLE with REAL or DOUBLE
    dmLAdd, dmLSub, dmLMul, dmDAdd, dmDSub, dmDMul,
    // an operator specialised by kind, or the general rules of NumberStep
    dmFn, dmStep,
    dmEnd
};

// Builds the micro-ops of a numeric expression.
void BuildMicro(TDecodedExpr& x);

} // namespace tamsel::engine

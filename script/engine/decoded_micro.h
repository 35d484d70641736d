// Micro-ops of numeric decoded expressions (TDecodedExpr::micro): the same
// program as TDecodedExpr::program, each load and operator one small
// record, the commonest pairs of kinds given codes of their own, and a
// fused right operand read by the operator itself where it is a variable or
// literal of the kind that operator takes, else by a load of its own. They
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
    // the same six with their right operand read by the operator itself: a
    // local (L), a global (G) or a literal (C), in this order for each; the
    // REAL and DOUBLE ones take a literal of any number kind (real)
    dmLAddL, dmLAddG, dmLAddC, dmLSubL, dmLSubG, dmLSubC, dmLMulL, dmLMulG, dmLMulC,
    dmDAddL, dmDAddG, dmDAddC, dmDSubL, dmDSubG, dmDSubC, dmDMulL, dmDMulG, dmDMulC,
    // the comparisons (">", "<", "=", "<>", ">=", "<=") of two LONGINTs, and of
    // a REAL or DOUBLE with a REAL or DOUBLE or a literal of any number kind
    // (real), each with its right operand in its slot (R), a local, a global
    // or a literal (C)
    dmLGtR, dmLGtL, dmLGtG, dmLGtC, dmLLtR, dmLLtL, dmLLtG, dmLLtC,
    dmLEqR, dmLEqL, dmLEqG, dmLEqC, dmLNeR, dmLNeL, dmLNeG, dmLNeC,
    dmLGeR, dmLGeL, dmLGeG, dmLGeC, dmLLeR, dmLLeL, dmLLeG, dmLLeC,
    dmDGtR, dmDGtL, dmDGtG, dmDGtC, dmDLtR, dmDLtL, dmDLtG, dmDLtC,
    dmDEqR, dmDEqL, dmDEqG, dmDEqC, dmDNeR, dmDNeL, dmDNeG, dmDNeC,
    dmDGeR, dmDGeL, dmDGeG, dmDGeC, dmDLeR, dmDLeL, dmDLeG, dmDLeC,
    // AND and OR of two Booleans; DIV and MOD of two LONGINTs, and by a
    // literal other than 0 and -1; "/" of a REAL or DOUBLE by a literal of
    // any number kind other than 0
    dmBAnd, dmBOr, dmLDiv, dmLMod, dmLDivC, dmLModC, dmDDivC,
    // a parenthesised DOUBLE or REAL that became EXTENDED (TDecodedOp::opExtended)
    dmDExt,
    // an operator specialised by kind, or the general rules of NumberStep
    dmFn, dmStep,
    // GetArrayLength of a variable or an element of one (DecodedRun::PlainVariable):
    // read here when the variable is an array that passes as the argument,
    // else as dmRead reads it
    dmArrLen,
    dmEnd
};

// Builds the micro-ops of a numeric expression.
void BuildMicro(TDecodedExpr& x);

} // namespace tamsel::engine

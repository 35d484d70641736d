// Building the micro-ops of numeric decoded expressions (decoded_micro.h).
#include "script/engine/decoded_micro.h"

#include "script/engine/decoded_ops.h"

namespace tamsel::engine {

namespace {

// A load of code `code` (one of the opLoc*, opGlo* codes or opLiteral) of
// kind k into a slot, with the fields of `from`.
TDecodedMicroOp plainLoad(quint8 code, quint16 k, const TDecodedOp& from, quint8 slot) {
    TDecodedMicroOp m;
    m.slot = slot;
    m.kind = quint8(k);
    if (code <= TDecodedOp::opGloReal) {
        m.code = quint8(dmLocInt + (code - TDecodedOp::opLocInt));
        m.index = from.index;
        if (code >= TDecodedOp::opGloInt) m.global = from.global;
    } else if (IsRealKind(k)) {
        m.code = dops::InDouble(k) ? dmLitDouble : dmLitReal;
        if (m.code == dmLitDouble) m.dbl = double(from.real);
        m.real = from.real;
    } else {
        m.code = dmLitInt;
        m.bits = from.bits;
    }
    return m;
}

// The source of a fused operator's right operand read by the operator
// itself (a LONGINT for the LONGINT operators, a REAL or DOUBLE for the
// others): 0 a local, 1 a global, 2 a LONGINT literal; -1 for a load of its
// own. The literals of the REAL and DOUBLE operators are taken apart
// (realLiteral).
int fusedSource(quint8 loadCode, bool doubles) {
    switch (loadCode) {
    case dmLocInt: return doubles ? -1 : 0;
    case dmGloInt: return doubles ? -1 : 1;
    case dmLitInt: return doubles ? -1 : 2;
    case dmLocDouble: return doubles ? 0 : -1;
    case dmGloDouble: return doubles ? 1 : -1;
    default: return -1;
    }
}

} // namespace

void BuildMicro(TDecodedExpr& x) {
    x.micro.clear();
    if (!x.numeric) return;
    for (size_t k = 0; k < x.program.size(); ++k) {
        const TDecodedOp& op = x.program[k];
        TDecodedMicroOp m;
        m.slot = op.slot;
        m.right = op.right;
        m.op = &op;
        m.k = quint32(k);
        if (op.code <= TDecodedOp::opGloReal || (op.code == TDecodedOp::opLiteral && op.hold != dhText)) {
            TDecodedMicroOp load = plainLoad(op.code, op.lk, op, op.slot);
            load.op = &op;
            load.k = quint32(k);
            x.micro.push_back(load);
            continue;
        }
        if (op.code <= TDecodedOp::opCall) {
            m.code = ArrayLengthLoad(op) ? dmArrLen : dmRead;
            x.micro.push_back(m);
            continue;
        }
        const bool longs = op.lk == btLongInt && op.rk == btLongInt;
        const bool doubles = dops::InDouble(op.lk) && dops::InDouble(op.rk);
        const bool fused = op.fused != TDecodedOp::kNotFused;
        const bool literal = fused && op.fused == TDecodedOp::opLiteral;
        // A literal right operand of a REAL or DOUBLE left, of any number
        // kind, as the general rule reads it (GetVarReal of its slot): its
        // value is exact in a long double.
        const bool realLiteral = literal && dops::InDouble(op.lk) && (IsRealKind(op.rk) || IsIntegerKind(op.rk));
        TDecodedMicroOp load;
        if (fused) {
            load = plainLoad(op.fused, op.rk, op, op.right);
            load.op = &op;
            load.k = quint32(k);
        }
        // An operator that reads its right operand itself, from `source`
        // (fusedSource): the fused load's fields with the operator's code.
        const auto withOperand = [&](int code) {
            load.code = quint8(code);
            load.slot = op.slot;
            load.right = op.right;
            x.micro.push_back(load);
        };
        // The fused right operand read into its slot by a load of its own.
        const auto loadRight = [&]() {
            if (fused) x.micro.push_back(load);
        };
        const long double litReal = !realLiteral ? 0 : IsRealKind(op.rk) ? op.real : dops::RealOfInt(op.rk, op.bits);
        // An operator with the literal of a REAL or DOUBLE left.
        const auto withLiteral = [&](int code) {
            load.real = litReal;
            withOperand(code);
        };
        if (op.code == TDecodedOp::opRealArith && realLiteral && op.op == 4 && litReal != 0) {
            withLiteral(dmDDivC);
            continue;
        }
        if ((op.code == TDecodedOp::opIntArith && longs) ||
            (op.code == TDecodedOp::opRealArith && (doubles || realLiteral))) {
            if (op.op >= 1 && op.op <= 3) {
                // 0..5: the offset from dmLAdd
                const int arith = (op.code == TDecodedOp::opRealArith ? 3 : 0) + (op.op == 1 ? 1 : op.op == 2 ? 0 : 2);
                const int source = realLiteral ? 2 : fused ? fusedSource(load.code, arith >= 3) : -1;
                if (realLiteral) {
                    withLiteral(dmLAddL + arith * 3 + source);
                } else if (source >= 0) {
                    withOperand(dmLAddL + arith * 3 + source);
                } else {
                    loadRight();
                    m.code = quint8(dmLAdd + arith);
                    x.micro.push_back(m);
                }
                continue;
            }
        }
        if (op.op >= 12 && op.op <= 17) {
            // 0: two LONGINTs, 1: a REAL or DOUBLE with a REAL or DOUBLE, 2: with a literal
            int pair = -1;
            if (op.code == TDecodedOp::opIntCompare && longs) pair = 0;
            else if (op.code == TDecodedOp::opRealCompare && realLiteral) pair = 2;
            else if (op.code == TDecodedOp::opRealCompare && doubles) pair = 1;
            if (pair >= 0) {
                const int base = dmLGtR + ((pair ? 6 : 0) + (op.op - 12)) * 4;
                if (pair == 2) {
                    withLiteral(base + 3);
                    continue;
                }
                const int source = fused ? fusedSource(load.code, pair == 1) : -1;
                if (source >= 0) {
                    withOperand(base + 1 + source);
                } else {
                    loadRight();
                    m.code = quint8(base);
                    x.micro.push_back(m);
                }
                continue;
            }
        }
        if (op.code == TDecodedOp::opIntDivMod && longs && (op.op == 5 || op.op == 6)) {
            if (literal && op.bits != 0 && op.bits != 0xFFFFFFFFu) {
                withOperand(op.op == 5 ? dmLDivC : dmLModC);
            } else {
                loadRight();
                m.code = op.op == 5 ? dmLDiv : dmLMod;
                x.micro.push_back(m);
            }
            continue;
        }
        loadRight();
        if (op.code == TDecodedOp::opBoolLogic && (op.op == 7 || op.op == 8)) {
            m.code = op.op == 7 ? dmBAnd : dmBOr;
        } else if (op.code == TDecodedOp::opExtended && dops::InDouble(op.lk)) {
            m.code = dmDExt;
        } else if (op.fn) {
            m.code = dmFn;
            m.fn = op.fn;
        } else {
            m.code = dmStep;
        }
        x.micro.push_back(m);
    }
    TDecodedMicroOp end;
    end.code = dmEnd;
    x.micro.push_back(end);
}

} // namespace tamsel::engine

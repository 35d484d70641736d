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
            m.code = dmRead;
            x.micro.push_back(m);
            continue;
        }
        if (op.fused != TDecodedOp::kNotFused) {
            TDecodedMicroOp load = plainLoad(op.fused, op.rk, op, op.right);
            load.op = &op;
            load.k = quint32(k);
            x.micro.push_back(load);
        }
        const bool longs = op.lk == btLongInt && op.rk == btLongInt;
        const bool doubles = dops::InDouble(op.lk) && dops::InDouble(op.rk);
        if (op.code == TDecodedOp::opIntArith && longs && op.op >= 1 && op.op <= 3) {
            m.code = op.op == 1 ? dmLSub : op.op == 2 ? dmLAdd : dmLMul;
        } else if (op.code == TDecodedOp::opRealArith && doubles && op.op >= 1 && op.op <= 3) {
            m.code = op.op == 1 ? dmDSub : op.op == 2 ? dmDAdd : dmDMul;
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

/*
 * Evaluates parsed report expression trees. Evaluate makes this evaluator current through Scope,
 * limits nesting depth, and hands the tree to eval, which dispatches on node kind to name, call,
 * member, memberCall and index lookups or to the unary, logical, comparison and arithmetic rules.
 * Names resolve in a fixed order: the page names from the run context, report variables (text
 * values are themselves evaluated through Calc), current dataset fields, then argument-less
 * library functions. SUM and COUNT go to the run context's Aggregate. Library functions receive
 * their argument texts, and a Calc of one of those texts while the call is active evaluates the
 * argument's parsed node instead.
 */
#include "platform/report/repeval.h"

#include "platform/report/repcommon.h"
#include "platform/report/repdataset.h"
#include "platform/report/repformat.h"
#include "platform/report/repfunctions.h"
#include "platform/report/reptemplate.h"

#include <cmath>
#include <limits>

namespace tamsel::report {

TRepRunContext::~TRepRunContext() = default;

namespace {

// Nesting limit checked by Scope: the 65th nested Evaluate throws.
constexpr int kMaxEvalDepth = 64;
// Evaluator of the innermost active Evaluate; each Scope restores the previous one on exit, and
// Current returns it.
TRepEvaluator* g_current = nullptr;

using Op = TRepExprNode::Op;

// A number that is not double or float: qint64 5 counts, double 5.0 does not.
bool isIntegral(const QVariant& v) { return RepIsNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float; }

double number(const QVariant& v) {
    bool ok = false;
    const double d = RepToNumber(v, &ok);
    if (!ok)
        throw ERepError(QStringLiteral("\"%1\" не число").arg(RepValueToText(v)));
    return d;
}

// Integral values pass unchanged; others are read as double and truncated toward zero (7.9 gives
// 7, -7.9 gives -7). Non-finite values and magnitudes from 9.2e18 up are rejected, so the cast
// stays in qint64 range.
qint64 integer(const QVariant& v) {
    if (isIntegral(v))
        return v.toLongLong();
    const double d = number(v);
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw ERepError(QStringLiteral("%1 вне диапазона целых чисел").arg(RepValueToText(v)));
    return qint64(std::trunc(d));
}

QVariant arithmetic(Op op, const QVariant& a, const QVariant& b) {
    // Addition with any text operand concatenates text forms: "a" + 1 gives "a1".
    if (op == Op::Add && (RepIsText(a) || RepIsText(b)))
        return RepValueToText(a) + RepValueToText(b);
    // Null reads as 0 here, so null + 3 gives qint64 3; two nulls take the double path below.
    const bool ints = (isIntegral(a) || a.isNull()) && (isIntegral(b) || b.isNull()) && !(a.isNull() && b.isNull());
    // Division always goes to doubles, so 7 / 2 gives 3.5.
    if (ints && op != Op::Div) {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        qint64 r = 0;
        switch (op) {
        case Op::Add:
            // On overflow the switch breaks out and the same operation is redone in doubles below,
            // e.g. the qint64 maximum plus 1 yields a double.
            if (!__builtin_add_overflow(x, y, &r)) return r;
            break;
        case Op::Sub:
            if (!__builtin_sub_overflow(x, y, &r)) return r;
            break;
        case Op::Mul:
            if (!__builtin_mul_overflow(x, y, &r)) return r;
            break;
        default:
            break;
        }
    }
    switch (op) {
    case Op::IntDiv:
    case Op::Mod: {
        // Both operands are truncated by integer(), so 7.9 div 2 gives 3; C++ truncating division
        // gives -7 div 2 = -3 and -7 mod 2 = -1.
        const qint64 x = integer(a), y = integer(b);
        if (y == 0)
            throw ERepError(QStringLiteral("Деление на ноль"));
        // The minimum qint64 divided by -1 does not fit in qint64, so the quotient is returned as
        // a double and the remainder as 0.
        if (x == std::numeric_limits<qint64>::min() && y == -1)
            return op == Op::IntDiv ? QVariant(double(x) * -1.0) : QVariant(qint64(0));
        return op == Op::IntDiv ? x / y : x % y;
    }
    default:
        break;
    }
    const double x = number(a), y = number(b);
    switch (op) {
    case Op::Add: return x + y;
    case Op::Sub: return x - y;
    case Op::Mul: return x * y;
    case Op::Div:
        if (y == 0)
            throw ERepError(QStringLiteral("Деление на ноль"));
        return x / y;
    // Operators not handled above yield an invalid QVariant.
    default: return QVariant();
    }
}

// -1, 0, 1.
int compareValues(const QVariant& a, const QVariant& b) {
    auto sign = [](auto d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); };
    // Both null or invalid compare equal. Two dates compare as date-times; numbers, bools, nulls
    // and dates compare numerically; a number against a text compares numerically when the text
    // reads as a number; anything else compares by text.
    const bool aNull = a.isNull() || !a.isValid(), bNull = b.isNull() || !b.isValid();
    if (aNull && bNull)
        return 0;
    const bool aNum = RepIsNumber(a) || a.typeId() == QMetaType::Bool;
    const bool bNum = RepIsNumber(b) || b.typeId() == QMetaType::Bool;
    if (RepIsDate(a) && RepIsDate(b)) {
        const QDateTime x = RepToDateTime(a), y = RepToDateTime(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    if ((aNum || aNull || RepIsDate(a)) && (bNum || bNull || RepIsDate(b))) {
        // Two integral values compare as qint64, since subtracting them as doubles could lose
        // digits beyond 2^53.
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return sign(RepToNumber(a) - RepToNumber(b));
    }
    // A text against a number compares as numbers when the text reads as one.
    if ((aNum && RepIsText(b)) || (bNum && RepIsText(a))) {
        bool okA = false, okB = false;
        const double x = RepToNumber(a, &okA), y = RepToNumber(b, &okB);
        if (okA && okB)
            return sign(x - y);
    }
    // Fallback text comparison: the texts "10" and "9" order "10" first.
    return sign(RepValueToText(a).compare(RepValueToText(b)));
}

// The dotted names of a Name/Member chain; false when the chain holds
// anything else.
bool dottedPath(const TRepExprNode& n, QStringList& path) {
    // A Name that failed to parse ends the chain as not dotted.
    if (n.kind == TRepExprNode::Kind::Name && n.parseError.isEmpty()) {
        path << n.name;
        return true;
    }
    // Recursion walks to the innermost base first, so a.b.c gives the list [a, b, c]; a quoted
    // member breaks the chain.
    if (n.kind == TRepExprNode::Kind::Member && !n.quoted && !n.args.empty() && dottedPath(*n.args[0], path)) {
        path << n.name;
        return true;
    }
    return false;
}

// TEXT or MEMO on a view that is not a memo matches none of the names below and comes back
// unknown.
QVariant viewProperty(TRepView& v, const QString& upper, bool& known) {
    known = true;
    if (upper == QLatin1String("TEXT") || upper == QLatin1String("MEMO")) {
        if (v.Kind() == TRepViewKind::Memo)
            return static_cast<TRepMemoView&>(v).Text;
    }
    if (upper == QLatin1String("VISIBLE")) return v.Visible;
    if (upper == QLatin1String("LEFT")) return v.Left;
    if (upper == QLatin1String("TOP")) return v.Top;
    if (upper == QLatin1String("WIDTH")) return v.Width;
    if (upper == QLatin1String("HEIGHT")) return v.Height;
    if (upper == QLatin1String("NAME")) return v.Name;
    known = false;
    return QVariant();
}

} // namespace

// Bools stay as is, numbers are true when non-zero, and the texts TRUE and FALSE are accepted in
// any case after trimming; any other text, such as "yes", throws.
bool RepToBool(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (RepIsNumber(v))
        return v.toDouble() != 0;
    const QString t = RepValueToText(v).trimmed().toUpper();
    if (t == QLatin1String("TRUE"))
        return true;
    if (t == QLatin1String("FALSE"))
        return false;
    throw ERepError(QStringLiteral("\"%1\" не логическое значение").arg(RepValueToText(v)));
}

TRepEvaluator::TRepEvaluator(TRepReport& report, TRepRunContext* run) : report_(report), run_(run) {}
TRepEvaluator::~TRepEvaluator() = default;

TRepEvaluator* TRepEvaluator::Current() { return g_current; }

namespace {
// Makes an evaluator current for the span of one evaluation, and counts
// nesting (variables evaluating variables, library functions calling Calc).
struct Scope {
    Scope(TRepEvaluator* self, int& depth) : depth_(depth), outer_(g_current) {
        // The depth is undone before throwing and g_current is not yet switched, so a failed Scope
        // leaves no trace for the destructor it never gets.
        if (++depth_ > kMaxEvalDepth) {
            --depth_;
            throw ERepError(QStringLiteral("Слишком глубокая вложенность выражения"));
        }
        g_current = self;
    }
    ~Scope() {
        --depth_;
        // Restores the outer evaluator so an evaluation nested in another evaluator's work returns
        // to it.
        g_current = outer_;
    }
    int& depth_;
    TRepEvaluator* outer_;
};
} // namespace

QVariant TRepEvaluator::Evaluate(const TRepExprPtr& node) {
    // A null node yields an invalid QVariant without touching the depth count.
    if (!node)
        return QVariant();
    Scope scope(this, depth_);
    return eval(*node);
}

QVariant TRepEvaluator::Calc(const QString& expression) {
    // A blank expression yields an empty string rather than a parse error.
    if (expression.trimmed().isEmpty())
        return QString();
    // Innermost library call first; an argument text equal to the expression reuses that call's
    // parsed argument node, so the function's Calc of its own argument needs no reparse.
    for (auto call = libraryCalls_.rbegin(); call != libraryCalls_.rend(); ++call)
        for (int i = 0; i < (*call)->argTexts.size(); ++i)
            if ((*call)->argTexts.at(i) == expression)
                return Evaluate((*call)->args[size_t(i)]);
    // Parsed trees are cached by exact text; a parse error throws before insertion, so failures
    // are not cached.
    TRepExprPtr node = cache_.value(expression);
    if (!node) {
        node = RepParseExpression(expression);
        cache_.insert(expression, node);
    }
    return Evaluate(node);
}

QString TRepEvaluator::Expand(const TRepTextTemplate& parts) {
    QString out;
    for (const TRepTextPart& p : parts)
        out += p.expr ? RepValueToText(Evaluate(p.expr)) : p.literal;
    return out;
}

QVariant TRepEvaluator::eval(const TRepExprNode& n) {
    using K = TRepExprNode::Kind;
    switch (n.kind) {
    case K::Const:
        return n.value;
    case K::Name:
        return name(n);
    case K::Call:
        return call(n);
    case K::Member:
        return member(n);
    case K::MemberCall:
        return memberCall(n);
    case K::Index:
        return index(n);
    case K::Negate: {
        const QVariant v = eval(*n.args[0]);
        // Integer negation keeps its type except for the minimum qint64, whose negation would
        // overflow and so goes through doubles.
        if (isIntegral(v) && v.toLongLong() != std::numeric_limits<qint64>::min())
            return -v.toLongLong();
        return -number(v);
    }
    case K::Not:
        return !RepToBool(eval(*n.args[0]));
    case K::Binary:
        break;
    }
    switch (n.op) {
    case Op::And:
        // C++ short-circuit: the right operand is never evaluated when the left one decides the
        // result.
        return RepToBool(eval(*n.args[0])) && RepToBool(eval(*n.args[1]));
    case Op::Or:
        return RepToBool(eval(*n.args[0])) || RepToBool(eval(*n.args[1]));
    case Op::Eq: return compareValues(eval(*n.args[0]), eval(*n.args[1])) == 0;
    case Op::Ne: return compareValues(eval(*n.args[0]), eval(*n.args[1])) != 0;
    case Op::Lt: return compareValues(eval(*n.args[0]), eval(*n.args[1])) < 0;
    case Op::Le: return compareValues(eval(*n.args[0]), eval(*n.args[1])) <= 0;
    case Op::Gt: return compareValues(eval(*n.args[0]), eval(*n.args[1])) > 0;
    case Op::Ge: return compareValues(eval(*n.args[0]), eval(*n.args[1])) >= 0;
    default: {
        const QVariant a = eval(*n.args[0]);
        const QVariant b = eval(*n.args[1]);
        return arithmetic(n.op, a, b);
    }
    }
}

QVariant TRepEvaluator::variable(const QString& varName, bool& found) {
    const TRepVariable* v = report_.Variables.Find(varName);
    found = v != nullptr;
    if (!v)
        return QVariant();
    // Literal variables and non-text values are returned as stored; a text value is an expression
    // and is evaluated.
    if (v->Literal || !RepIsText(v->Value))
        return v->Value;
    const QString text = v->Value.toString();
    // Case-insensitive check against the variables under evaluation, so A referring to B referring
    // to A throws here.
    if (variableStack_.contains(varName, Qt::CaseInsensitive))
        throw ERepError(QStringLiteral("Переменная %1 ссылается сама на себя").arg(varName));
    variableStack_ << varName;
    // The guard pops the name on every exit, exceptions included.
    struct Pop {
        QStringList& s;
        ~Pop() { s.removeLast(); }
    } pop{variableStack_};
    try {
        return Calc(text);
    } catch (const ERepError& e) {
        // Each level adds its variable name, so a failure deep in a chain of variables carries
        // every name on the way.
        throw ERepError(QStringLiteral("Переменная %1: %2").arg(varName, e.message()));
    }
}

QVariant TRepEvaluator::name(const TRepExprNode& n) {
    bool found = false;
    // A name that failed to parse may still name a variable; only when none exists is the parse
    // error thrown.
    if (!n.parseError.isEmpty()) {
        const QVariant v = variable(n.name, found);
        if (found)
            return v;
        throw ERepError(n.parseError);
    }
    const QString& u = n.upper;
    if (u == QLatin1String("PAGE#"))
        return run_ ? run_->PageNumber() : 0;
    if (u == QLatin1String("TOTALPAGES"))
        return run_ ? run_->TotalPages() : 0;
    if (u == QLatin1String("LINE#"))
        return run_ ? run_->LineNumber() : 0;
    // Variables are tried before fields and functions, so a variable hides a field of the same
    // name.
    const QVariant v = variable(n.name, found);
    if (found)
        return v;
    QVariant field;
    if (run_ && run_->CurrentField(n.name, field))
        return field;
    TRepFunctionLibrary* lib = nullptr;
    int no = 0;
    if (FindReportFunction(u, lib, no)) {
        // An argument-less library function is called with three empty argument texts and a result
        // preset to qint64 0.
        QVariant val = qint64(0);
        lib->DoFunction(no, QString(), QString(), QString(), val);
        return val;
    }
    throw ERepError(QStringLiteral("Неизвестное имя \"%1\"").arg(n.name));
}

QVariant TRepEvaluator::call(const TRepExprNode& n) {
    const QString& u = n.upper;
    if (u == QLatin1String("IIF")) {
        if (n.args.size() != 3)
            throw ERepError(QStringLiteral("IIF требует трех аргументов"));
        // Only the chosen branch is evaluated.
        return RepToBool(eval(*n.args[0])) ? eval(*n.args[1]) : eval(*n.args[2]);
    }
    if (u == QLatin1String("SUM") || u == QLatin1String("COUNT")) {
        if (!run_)
            throw ERepError(QStringLiteral("%1 можно использовать только в бэндах строящегося отчета").arg(u));
        // Aggregate finds its total by this node's address.
        return run_->Aggregate(&n);
    }
    TRepFunctionLibrary* lib = nullptr;
    int no = 0;
    if (!FindReportFunction(u, lib, no))
        throw ERepError(QStringLiteral("Неизвестная функция \"%1\"").arg(n.name));
    // Absent argument texts are passed as empty strings through value().
    if (n.argTexts.size() > 3)
        throw ERepError(QStringLiteral("%1 принимает не более трех аргументов").arg(u));
    QVariant val = qint64(0);
    // Pushed so that Calc inside the function can find this call's arguments; the guard pops it on
    // every exit.
    libraryCalls_.push_back(&n);
    struct Pop {
        std::vector<const TRepExprNode*>& calls;
        ~Pop() { calls.pop_back(); }
    } pop{libraryCalls_};
    try {
        lib->DoFunction(no, n.argTexts.value(0), n.argTexts.value(1), n.argTexts.value(2), val);
    } catch (const ERepError&) {
        // Report errors pass unchanged; other standard exceptions gain the function's name.
        throw;
    } catch (const std::exception& e) {
        throw ERepError(QStringLiteral("%1: %2").arg(u, QString::fromUtf8(e.what())));
    }
    return val;
}

QVariant TRepEvaluator::member(const TRepExprNode& n) {
    QStringList path;
    if (!dottedPath(*n.args[0], path))
        throw ERepError(QStringLiteral("\".%1\" должно следовать за именем набора данных или объекта").arg(n.name));
    const QString base = path.join(QLatin1Char('.'));
    if (TRepDataSet* ds = report_.FindDataSet(base)) {
        // An object that is also a dataset: its fields first, then its properties.
        TRepNonVisualObject* obj = path.size() == 1 && !n.quoted ? report_.FindDialogObject(base) : nullptr;
        if (!obj || ds->HasField(n.name))
            return run_ ? run_->DataSetField(ds, n.name) : ds->FieldValue(n.name);
        return obj->GetProp(n.upper);
    }
    // "obj.a.b": property "A.B" of a dialog object (SQL.Count, say).
    if (path.size() == 2 && !n.quoted)
        if (TRepNonVisualObject* obj = report_.FindDialogObject(path.at(0)))
            return obj->GetProp(path.at(1).toUpper() + QLatin1Char('.') + n.upper);
    // A single unquoted name is tried as a dialog object, then as a view, whose unknown property
    // names throw.
    if (path.size() == 1 && !n.quoted) {
        if (TRepNonVisualObject* obj = report_.FindDialogObject(base))
            return obj->GetProp(n.upper);
        if (TRepView* view = report_.FindView(base)) {
            bool known = false;
            const QVariant v = viewProperty(*view, n.upper, known);
            if (known)
                return v;
            throw ERepError(QStringLiteral("У объекта %1 нет свойства %2").arg(base, n.name));
        }
    }
    throw ERepError(QStringLiteral("Неизвестный набор данных или объект \"%1\"").arg(base));
}

QVariant TRepEvaluator::memberCall(const TRepExprNode& n) {
    QStringList path;
    // "obj.m(...)", or "obj.list.m(...)": method "LIST.M" of the object.
    if (!dottedPath(*n.args[0], path) || path.size() > 2)
        throw ERepError(QStringLiteral("Метод %1 должен следовать за именем объекта").arg(n.name));
    TRepNonVisualObject* obj = report_.FindDialogObject(path.at(0));
    if (!obj)
        throw ERepError(QStringLiteral("Неизвестный объект \"%1\"").arg(path.at(0)));
    const QString method = path.size() == 2 ? path.at(1).toUpper() + QLatin1Char('.') + n.upper : n.upper;
    // args[0] is the object path, so at most three call arguments; missing ones stay invalid
    // QVariants.
    if (n.args.size() > 4)
        throw ERepError(QStringLiteral("%1 принимает не более трех аргументов").arg(n.name));
    QVariant a[3];
    for (size_t i = 1; i < n.args.size(); ++i)
        a[i - 1] = eval(*n.args[i]);
    return obj->DoMethod(method, a[0], a[1], a[2]);
}

QVariant TRepEvaluator::index(const TRepExprNode& n) {
    const TRepExprNode& base = *n.args[0];
    QStringList path;
    // Only an unquoted property of a single object name is indexable: obj.Items[1] calls DoMethod
    // with "GETINDEXPROPERTY", the property's upper name, 1 and an invalid second index.
    if (base.kind != TRepExprNode::Kind::Member || base.quoted || !dottedPath(*base.args[0], path) ||
        path.size() != 1)
        throw ERepError(QStringLiteral("Индекс должен следовать за свойством объекта"));
    TRepNonVisualObject* obj = report_.FindDialogObject(path.at(0));
    if (!obj)
        throw ERepError(QStringLiteral("Неизвестный объект \"%1\"").arg(path.at(0)));
    // args[0] is the property, so at most two indexes.
    if (n.args.size() > 3)
        throw ERepError(QStringLiteral("Свойство %1 принимает не более двух индексов").arg(base.name));
    QVariant a[2];
    for (size_t i = 1; i < n.args.size(); ++i)
        a[i - 1] = eval(*n.args[i]);
    return obj->DoMethod(QStringLiteral("GETINDEXPROPERTY"), base.upper, a[0], a[1]);
}

} // namespace tamsel::report

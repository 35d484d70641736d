// Filter expressions: tokenizer, recursive-descent parser and evaluator.
//
// The parser builds a tree of TFilterNode; the evaluator walks it once per
// row. Null is the invalid QVariant throughout and stands for SQL's
// "unknown". Every node records its height so that neither the evaluator
// nor the destructor can recurse deeper than kMaxHeight.
#include "platform/dataset/filterexpr.h"
#include "platform/dataset/datetimevalues.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <vector>

namespace tamsel::dataset {

namespace {

// Bounds two things at once: how deep the parser may recurse (checked by enter) and how tall a
// node may be (checked by make and chain). The evaluator and the node destructor recurse once per
// level of height, so neither goes more than 200 frames deep.
constexpr int kMaxHeight = 200;

// The children each op expects. Const and Field have none. Neg, Not, IsNull, IsNotNull, PrefixEq
// and PrefixNe have one. Eq..Ge, Like and NotLike have two. And, Or and Add..Div have two or more.
// In and NotIn hold the tested value first and then one child per list item. Func holds its
// arguments.
enum class Op {
    Const, Field, Neg, Not, And, Or, Add, Sub, Mul, Div,
    Eq, Ne, Lt, Le, Gt, Ge, PrefixEq, PrefixNe, IsNull, IsNotNull, Like, NotLike, In, NotIn, Func
};

enum class Fn { Upper, Lower, Trim, TrimLeft, TrimRight, Substring, Length, Year, Month, Day, Hour, Minute,
                Second, GetDate, Date, Time };

// minArgs and maxArgs are checked when the expression is parsed. Because of that, Evaluator::call
// can read kids[0] unchecked for every function except GETDATE, which takes none.
struct FnInfo {
    const char* name;
    Fn fn;
    int minArgs;
    int maxArgs;
};

const FnInfo kFunctions[] = {
    {"UPPER", Fn::Upper, 1, 1},       {"LOWER", Fn::Lower, 1, 1},         {"TRIM", Fn::Trim, 1, 1},
    {"TRIMLEFT", Fn::TrimLeft, 1, 1}, {"TRIMRIGHT", Fn::TrimRight, 1, 1}, {"SUBSTRING", Fn::Substring, 2, 3},
    {"LENGTH", Fn::Length, 1, 1},     {"YEAR", Fn::Year, 1, 1},           {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},           {"HOUR", Fn::Hour, 1, 1},           {"MINUTE", Fn::Minute, 1, 1},
    {"SECOND", Fn::Second, 1, 1},     {"GETDATE", Fn::GetDate, 0, 0},     {"DATE", Fn::Date, 1, 1},
    {"TIME", Fn::Time, 1, 1},
};

}  // namespace

// height is 1 for a leaf and one more than the tallest child otherwise. fn only matters for Func,
// field only for Field, and value only for Const and the prefix ops.
struct TFilterNode {
    Op op = Op::Const;
    Fn fn = Fn::Upper;
    QVariant value;  // Const; the prefix of PrefixEq/PrefixNe
    int field = -1;
    int height = 1;
    std::vector<std::unique_ptr<TFilterNode>> kids;
};

namespace {

using NodePtr = std::unique_ptr<TFilterNode>;

enum class Tok { End, Number, Text, Name, QuotedName, Op, LParen, RParen, Comma };

struct Token {
    Tok kind = Tok::End;
    QString text;
    // Zero-based offset of the token's first character; error messages add 1 to it.
    int pos = 0;
};

// Holds references to the filter text and the resolver, so both must outlive the parser.
// TFilterExpr::parse uses one parser within a single call.
class Parser {
public:
    // Reads the first token at once, so a lexing error in the first token is raised from the
    // constructor.
    Parser(const QString& s, const TFilterExpr::FieldResolver& fields) : s_(s), fields_(fields) { advance(); }

    NodePtr parseAll() {
        NodePtr n = parseOr(0);
        // Input left over after a complete expression is refused, for example the stray ')' in "a
        // = 1 )".
        if (tok_.kind != Tok::End) fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
        return n;
    }

private:
    [[noreturn]] void fail(const QString& what) const {
        // The position is taken from tok_, which is why callers swap tok_ to an earlier token
        // before failing at that token.
        throw DatasetError(QStringLiteral("Filter expression error at %1: %2").arg(tok_.pos + 1).arg(what));
    }

    // '.' counts as a name character, so "t.col" reads as one name.
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.'); }

    // token := number | 'text' | name | [name] | "name" | operator | ( | ) | ,
    void advance() {
        const qsizetype n = s_.size();
        while (i_ < n && s_[i_].isSpace()) ++i_;
        // Resetting to End means that running out of input yields an End token whose position is
        // the text's length.
        tok_ = Token{};
        tok_.pos = int(i_);
        if (i_ >= n) return;
        const QChar c = s_[i_];
        // A sign is never part of a number; parseUnary handles it. A '.' starts a number only when
        // a digit follows, so ".5" is a number and a lone '.' is an unexpected character.
        if (c.isDigit() || (c == QLatin1Char('.') && i_ + 1 < n && s_[i_ + 1].isDigit())) {
            qsizetype j = i_;
            while (j < n && s_[j].isDigit()) ++j;
            // Only one fraction is read, so "1.2.3" lexes as "1.2" followed by ".3".
            if (j < n && s_[j] == QLatin1Char('.')) {
                ++j;
                while (j < n && s_[j].isDigit()) ++j;
            }
            if (j < n && (s_[j] == QLatin1Char('e') || s_[j] == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s_[k] == QLatin1Char('+') || s_[k] == QLatin1Char('-'))) ++k;
                // The exponent is taken only when digits follow it. "2e" therefore lexes as the
                // number "2" followed by the name "e".
                if (k < n && s_[k].isDigit()) {
                    while (k < n && s_[k].isDigit()) ++k;
                    j = k;
                }
            }
            tok_.kind = Tok::Number;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString text;
            qsizetype j = i_ + 1;
            for (;;) {
                // tok_.pos still points at the opening quote, so an unterminated text is reported
                // where it starts.
                if (j >= n) fail(QStringLiteral("unterminated text"));
                if (s_[j] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote: 'it''s' yields the text it's.
                    if (j + 1 < n && s_[j + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += s_[j++];
            }
            tok_.kind = Tok::Text;
            tok_.text = text;
            i_ = j + 1;
            return;
        }
        if (c == QLatin1Char('[') || c == QLatin1Char('"')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('"');
            // Bracketed and double-quoted names have no escape. The name runs to the first closing
            // character, and "[]" gives the empty name, which is passed to the resolver like any
            // other.
            const qsizetype end = s_.indexOf(close, i_ + 1);
            if (end < 0) fail(QStringLiteral("unterminated field name"));
            tok_.kind = Tok::QuotedName;
            tok_.text = s_.mid(i_ + 1, end - i_ - 1);
            i_ = end + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i_;
            while (j < n && isNameChar(s_[j])) ++j;
            tok_.kind = Tok::Name;
            tok_.text = s_.mid(i_, j - i_);
            i_ = j;
            return;
        }
        tok_.text = QString(c);
        ++i_;
        switch (c.unicode()) {
        case '(': tok_.kind = Tok::LParen; return;
        case ')': tok_.kind = Tok::RParen; return;
        case ',': tok_.kind = Tok::Comma; return;
        case '=': case '+': case '-': case '*': case '/': tok_.kind = Tok::Op; return;
        case '<':
            tok_.kind = Tok::Op;
            // Makes "<=" and "<>" single tokens, which isOp then matches whole.
            if (i_ < n && (s_[i_] == QLatin1Char('=') || s_[i_] == QLatin1Char('>'))) tok_.text += s_[i_++];
            return;
        case '>':
            tok_.kind = Tok::Op;
            if (i_ < n && s_[i_] == QLatin1Char('=')) tok_.text += s_[i_++];
            return;
        // A lone '!' is not an operator and falls through to the error below; only "!=" is
        // accepted.
        case '!':
            if (i_ < n && s_[i_] == QLatin1Char('=')) {
                tok_.kind = Tok::Op;
                tok_.text += s_[i_++];
                return;
            }
            break;
        default:
            break;
        }
        // i_ has already moved past the bad character, so the position is moved back onto it.
        tok_.pos = int(i_ - 1);
        fail(QStringLiteral("unexpected character '%1'").arg(c));
    }

    bool isKeyword(const char* word) const {
        return tok_.kind == Tok::Name && tok_.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char* op) const { return tok_.kind == Tok::Op && tok_.text == QLatin1String(op); }

    // Each new node's height is checked here, so no tree taller than kMaxHeight is ever built.
    NodePtr make(Op op, std::vector<NodePtr> kids) {
        auto n = std::make_unique<TFilterNode>();
        n->op = op;
        int h = 0;
        for (const NodePtr& k : kids) h = std::max(h, k->height);
        n->height = h + 1;
        if (n->height > kMaxHeight) fail(QStringLiteral("expression too deeply nested"));
        n->kids = std::move(kids);
        return n;
    }
    NodePtr make(Op op, NodePtr a) {
        std::vector<NodePtr> k;
        k.push_back(std::move(a));
        return make(op, std::move(k));
    }
    NodePtr make(Op op, NodePtr a, NodePtr b) {
        std::vector<NodePtr> k;
        k.push_back(std::move(a));
        k.push_back(std::move(b));
        return make(op, std::move(k));
    }

    // left op right, where a chain of one operator (a OR b OR c, a + b + c)
    // becomes one node with a child per operand, evaluated from the left:
    // however long the chain, the tree stays flat and needs no depth limit.
    NodePtr chain(Op op, NodePtr left, NodePtr right) {
        // Only a left operand with the same op is extended. For these left-associative operators
        // that keeps the value: "(a - b) - c" and "a - b - c" both become Sub[a, b, c]. "a - (b -
        // c)" keeps its own node because the right operand is never merged.
        if (left->op != op) return make(op, std::move(left), std::move(right));
        // A chain grows in width, not height; its height only has to exceed that of the newly
        // appended child.
        left->height = std::max(left->height, right->height + 1);
        if (left->height > kMaxHeight) fail(QStringLiteral("expression too deeply nested"));
        left->kids.push_back(std::move(right));
        return left;
    }

    // make and chain check the height of nodes once built. This checks recursion depth before any
    // node exists, so input such as 300 opening parentheses fails instead of exhausting the stack.
    void enter(int depth) {
        if (depth > kMaxHeight) fail(QStringLiteral("expression too deeply nested"));
    }

    // expr := and { OR and }
    NodePtr parseOr(int depth) {
        enter(depth);
        NodePtr left = parseAnd(depth + 1);
        while (isKeyword("OR")) {
            advance();
            left = chain(Op::Or, std::move(left), parseAnd(depth + 1));
        }
        return left;
    }

    // and := not { AND not }
    NodePtr parseAnd(int depth) {
        // parseAnd and the levels below it pass depth on unchanged. Only NOT, unary signs,
        // parentheses and nested lists add a level, and those are the only places where recursion
        // can pile up.
        NodePtr left = parseNot(depth);
        while (isKeyword("AND")) {
            advance();
            left = chain(Op::And, std::move(left), parseNot(depth));
        }
        return left;
    }

    // not := NOT not | compare
    NodePtr parseNot(int depth) {
        enter(depth);
        if (isKeyword("NOT")) {
            advance();
            return make(Op::Not, parseNot(depth + 1));
        }
        return parseCompare(depth);
    }

    // compare := sum [ op sum | IS [NOT] NULL | [NOT] LIKE sum | [NOT] IN ( list ) ]
    NodePtr parseCompare(int depth) {
        NodePtr left = parseSum(depth);
        // The order does not matter: the tokenizer already produces "<=" and "<>" as whole tokens,
        // and isOp compares the entire token text.
        static const struct { const char* text; Op op; } ops[] = {
            {"=", Op::Eq}, {"<>", Op::Ne}, {"!=", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        for (const auto& o : ops) {
            if (!isOp(o.text)) continue;
            advance();
            NodePtr right = parseSum(depth);
            // Prefix rule. Against a text constant ending in '*', = and <> (or !=) become prefix
            // tests. For example, Name = 'Ab*' keeps the prefix "Ab". A '*' elsewhere in the text,
            // or a right side that is not a literal text, is compared as written.
            if ((o.op == Op::Eq || o.op == Op::Ne) && right->op == Op::Const
                && right->value.metaType().id() == QMetaType::QString) {
                const QString t = right->value.toString();
                if (t.endsWith(QLatin1Char('*'))) {
                    NodePtr n = make(o.op == Op::Eq ? Op::PrefixEq : Op::PrefixNe, std::move(left));
                    n->value = t.left(t.size() - 1);
                    return n;
                }
            }
            return make(o.op, std::move(left), std::move(right));
        }
        if (isKeyword("IS")) {
            advance();
            bool negated = false;
            if (isKeyword("NOT")) {
                negated = true;
                advance();
            }
            if (!isKeyword("NULL")) fail(QStringLiteral("NULL expected"));
            advance();
            return make(negated ? Op::IsNotNull : Op::IsNull, std::move(left));
        }
        bool negated = false;
        // After an operand, NOT can only begin NOT LIKE or NOT IN.
        if (isKeyword("NOT")) {
            negated = true;
            advance();
            if (!isKeyword("LIKE") && !isKeyword("IN")) fail(QStringLiteral("LIKE or IN expected"));
        }
        if (isKeyword("LIKE")) {
            advance();
            return make(negated ? Op::NotLike : Op::Like, std::move(left), parseSum(depth));
        }
        if (isKeyword("IN")) {
            advance();
            if (tok_.kind != Tok::LParen) fail(QStringLiteral("'(' expected"));
            advance();
            std::vector<NodePtr> kids;
            kids.push_back(std::move(left));
            for (;;) {
                // Each list item is a full expression, and the items are compared one by one
                // during evaluation.
                kids.push_back(parseOr(depth + 1));
                if (tok_.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                if (tok_.kind != Tok::RParen) fail(QStringLiteral("')' expected"));
                advance();
                break;
            }
            return make(negated ? Op::NotIn : Op::In, std::move(kids));
        }
        return left;
    }

    // sum := product { (+|-) product }
    NodePtr parseSum(int depth) {
        NodePtr left = parseProduct(depth);
        while (isOp("+") || isOp("-")) {
            const Op op = isOp("+") ? Op::Add : Op::Sub;
            advance();
            left = chain(op, std::move(left), parseProduct(depth));
        }
        return left;
    }

    // product := unary { (*|/) unary }
    NodePtr parseProduct(int depth) {
        NodePtr left = parseUnary(depth);
        while (isOp("*") || isOp("/")) {
            const Op op = isOp("*") ? Op::Mul : Op::Div;
            advance();
            left = chain(op, std::move(left), parseUnary(depth));
        }
        return left;
    }

    // unary := - unary | primary
    NodePtr parseUnary(int depth) {
        enter(depth);
        if (isOp("-")) {
            advance();
            return make(Op::Neg, parseUnary(depth + 1));
        }
        if (isOp("+")) {
            advance();
            return parseUnary(depth + 1);
        }
        return parsePrimary(depth);
    }

    NodePtr constant(const QVariant& v) {
        auto n = std::make_unique<TFilterNode>();
        n->op = Op::Const;
        n->value = v;
        return n;
    }

    NodePtr fieldNode(const QString& name) {
        TFieldDataType type = ftUnknown;
        const int index = fields_ ? fields_(name, &type) : -1;
        if (index < 0) fail(QStringLiteral("field '%1' not found").arg(name));
        auto n = std::make_unique<TFilterNode>();
        n->op = Op::Field;
        n->field = index;
        return n;
    }

    // primary := number | 'text' | NULL | TRUE | FALSE | field | name ( args ) | ( expr )
    NodePtr parsePrimary(int depth) {
        switch (tok_.kind) {
        case Tok::Number: {
            const QString t = tok_.text;
            advance();
            bool ok = false;
            // A literal without a point or exponent stays an exact 64-bit integer. If it does not
            // fit, for example "99999999999999999999", toLongLong fails and the literal becomes
            // the double 1e20.
            if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')) && !t.contains(QLatin1Char('E'))) {
                const qlonglong n = t.toLongLong(&ok);
                if (ok) return constant(n);
            }
            const double d = t.toDouble(&ok);
            if (!ok) fail(QStringLiteral("bad number '%1'").arg(t));
            return constant(d);
        }
        case Tok::Text: {
            const QString t = tok_.text;
            advance();
            return constant(t);
        }
        case Tok::QuotedName: {
            const QString t = tok_.text;
            NodePtr n = fieldNode(t);
            advance();
            return n;
        }
        case Tok::LParen: {
            advance();
            NodePtr n = parseOr(depth + 1);
            if (tok_.kind != Tok::RParen) fail(QStringLiteral("')' expected"));
            advance();
            return n;
        }
        case Tok::Name:
            break;
        case Tok::End:
            fail(QStringLiteral("unexpected end of expression"));
        default:
            fail(QStringLiteral("unexpected '%1'").arg(tok_.text));
        }
        // These keywords win over field names, so a field named Null or True has to be written in
        // brackets.
        if (isKeyword("NULL")) { advance(); return constant(QVariant()); }
        if (isKeyword("TRUE")) { advance(); return constant(true); }
        if (isKeyword("FALSE")) { advance(); return constant(false); }
        const QString name = tok_.text;
        const Token nameTok = tok_;
        advance();
        // A name not followed by '(' is a field. The name's own token is restored for a moment so
        // that an unknown field is reported at the name and not at the token after it.
        if (tok_.kind != Tok::LParen) {
            Token after = tok_;
            tok_ = nameTok;  // report an unknown field at its own position
            NodePtr n = fieldNode(name);
            tok_ = after;
            return n;
        }
        const FnInfo* info = nullptr;
        for (const FnInfo& f : kFunctions)
            if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) info = &f;
        if (!info) {
            tok_ = nameTok;
            fail(QStringLiteral("unknown function '%1'").arg(name));
        }
        advance();
        std::vector<NodePtr> args;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(parseOr(depth + 1));
                if (tok_.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                break;
            }
        }
        if (tok_.kind != Tok::RParen) fail(QStringLiteral("')' expected"));
        // The argument count is checked only after the closing ')' has been seen, and the error is
        // reported at the function name.
        if (int(args.size()) < info->minArgs || int(args.size()) > info->maxArgs) {
            tok_ = nameTok;
            fail(QStringLiteral("wrong number of arguments for %1").arg(QLatin1String(info->name)));
        }
        advance();
        NodePtr n = make(Op::Func, std::move(args));
        n->fn = info->fn;
        return n;
    }

    const QString& s_;
    const TFilterExpr::FieldResolver& fields_;
    qsizetype i_ = 0;
    Token tok_;
};

// ---- evaluation ----------------------------------------------------------

enum class Kind { Null, Bool, Int, Real, Text, DateTime, Bytes, Other };

// Typed nulls count as Null, so everything downstream only needs to test for Kind::Null.
Kind kindOf(const QVariant& v) {
    if (IsNullValue(v)) return Kind::Null;
    switch (v.metaType().id()) {
    case QMetaType::Bool: return Kind::Bool;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Char:
        return Kind::Int;
    case QMetaType::Double: case QMetaType::Float: return Kind::Real;
    case QMetaType::QString: case QMetaType::QChar: return Kind::Text;
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: return Kind::DateTime;
    case QMetaType::QByteArray: return Kind::Bytes;
    default: return Kind::Other;
    }
}

bool isNumber(Kind k) { return k == Kind::Int || k == Kind::Real; }

// Needs nothing but operator<, which is why it also serves for QTime and for QByteArray, whose
// bytes compare lexicographically.
template <typename T>
int cmp3(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Converts without raising; false when the conversion is not possible.
bool tryFloat(const QVariant& v, double* out) {
    try {
        *out = VariantToFloat(v);
        return true;
    } catch (const DatasetError&) {
        return false;
    }
}

bool tryDateTime(const QVariant& v, QDateTime* out) {
    try {
        *out = VariantToDateTime(v);
        // A conversion that succeeds but gives an invalid date-time also counts as failure, and
        // the callers then treat the value as unknown.
        return out->isValid();
    } catch (const DatasetError&) {
        return false;
    }
}

int compareDateTimes(const QVariant& a, const QVariant& b) {
    // Two times of day compare as times; otherwise as date-times.
    if (a.metaType().id() == QMetaType::QTime && b.metaType().id() == QMetaType::QTime)
        return cmp3(a.toTime(), b.toTime());
    return CompareDateTimes(VariantToDateTime(a), VariantToDateTime(b));
}

// '%' matches any run of characters, including none, and '_' matches exactly one; there is no
// escape character. Example: s "abc", p "a%c". After 'a', '%' records starP 1 and starS 1. Then
// 'c' fails against 'b', so the match restarts from starS 2, where 'c' matches.
bool likeMatch(QStringView s, QStringView p, bool ci) {
    // Greedy matching with one backtrack point for "%": O(|s|*|p|) at worst.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    auto same = [ci](QChar a, QChar b) { return ci ? a.toCaseFolded() == b.toCaseFolded() : a == b; };
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == QLatin1Char('%')) {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == QLatin1Char('_') || same(p[pi], s[si]))) {
            ++pi;
            ++si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == QLatin1Char('%')) ++pi;
    return pi == p.size();
}

class Evaluator {
public:
    // A new evaluator is built for each evaluate call and only borrows the row for that call.
    Evaluator(const TFilterRow& row, bool ci) : row_(row), ci_(ci) {}

    QVariant eval(const TFilterNode& n) const {
        switch (n.op) {
        case Op::Const: return n.value;
        case Op::Field: {
            QVariant v = row_.cell(n.field);
            // Typed nulls coming from a row become the invalid QVariant, so that Null has a single
            // form during evaluation.
            return IsNullValue(v) ? QVariant() : v;
        }
        case Op::Neg: return negate(eval(*n.kids[0]));
        case Op::Not: {
            const QVariant v = eval(*n.kids[0]);
            const int t = truth(v);
            // NOT of unknown stays unknown; otherwise the truth value is inverted.
            return t < 0 ? QVariant() : QVariant(t == 0);
        }
        case Op::And: case Op::Or: {
            // Three-valued: a deciding operand ends the chain; otherwise
            // any unknown operand makes the result unknown.
            const int decides = n.op == Op::And ? 0 : 1;
            bool unknown = false;
            for (const NodePtr& k : n.kids) {
                const int t = truth(eval(*k));
                if (t == decides) return decides == 1;
                if (t < 0) unknown = true;
            }
            return unknown ? QVariant() : QVariant(decides == 0);
        }
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: {
            QVariant acc = eval(*n.kids[0]);
            for (size_t i = 1; i < n.kids.size(); ++i) acc = arith(n.op, acc, eval(*n.kids[i]));
            return acc;
        }
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: {
            const QVariant a = eval(*n.kids[0]), b = eval(*n.kids[1]);
            // Any comparison with Null is unknown, including NULL = NULL; only IS NULL tests for
            // Null.
            if (kindOf(a) == Kind::Null || kindOf(b) == Kind::Null) return QVariant();
            const int c = CompareValues(a, b, ci_);
            switch (n.op) {
            case Op::Eq: return c == 0;
            case Op::Ne: return c != 0;
            case Op::Lt: return c < 0;
            case Op::Le: return c <= 0;
            case Op::Gt: return c > 0;
            default: return c >= 0;
            }
        }
        case Op::PrefixEq: case Op::PrefixNe: {
            const QVariant a = eval(*n.kids[0]);
            if (kindOf(a) == Kind::Null) return QVariant();
            // The tested value is compared by its text form against the stored prefix, with the
            // expression's case setting.
            const bool starts = VariantToText(a).startsWith(n.value.toString(), ci_ ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return n.op == Op::PrefixEq ? starts : !starts;
        }
        case Op::IsNull: return kindOf(eval(*n.kids[0])) == Kind::Null;
        case Op::IsNotNull: return kindOf(eval(*n.kids[0])) != Kind::Null;
        case Op::Like: case Op::NotLike: {
            const QVariant a = eval(*n.kids[0]), b = eval(*n.kids[1]);
            if (kindOf(a) == Kind::Null || kindOf(b) == Kind::Null) return QVariant();
            const bool m = likeMatch(VariantToText(a), VariantToText(b), ci_);
            return n.op == Op::Like ? m : !m;
        }
        case Op::In: case Op::NotIn: {
            const QVariant a = eval(*n.kids[0]);
            if (kindOf(a) == Kind::Null) return QVariant();
            // A match wins even when the list holds a Null. Without a match, a Null in the list
            // makes the result unknown. For example, 1 IN (1, NULL) is true, 1 IN (2, NULL) is
            // unknown and 1 NOT IN (2, NULL) is unknown.
            bool sawNull = false;
            for (size_t i = 1; i < n.kids.size(); ++i) {
                const QVariant b = eval(*n.kids[i]);
                if (kindOf(b) == Kind::Null) {
                    sawNull = true;
                    continue;
                }
                if (CompareValues(a, b, ci_) == 0) return n.op == Op::In;
            }
            if (sawNull) return QVariant();
            return n.op == Op::NotIn;
        }
        case Op::Func: return call(n);
        }
        return QVariant();
    }

private:
    // 1 true, 0 false, -1 unknown.
    static int truth(const QVariant& v) {
        // Numbers count as true when they are not zero. Texts, dates, bytes and other kinds count
        // as false, never as unknown.
        switch (kindOf(v)) {
        case Kind::Null: return -1;
        case Kind::Bool: return v.toBool() ? 1 : 0;
        case Kind::Int: return v.toLongLong() != 0 ? 1 : 0;
        case Kind::Real: return v.toDouble() != 0.0 ? 1 : 0;
        default: return 0;
        }
    }

    static QVariant negate(const QVariant& v) {
        switch (kindOf(v)) {
        case Kind::Int: {
            const qlonglong n = v.toLongLong();
            // Negating the smallest 64-bit integer has no integer result, so it is returned as the
            // double 9.223372036854775808e18.
            if (n == LLONG_MIN) return -double(n);
            return -n;
        }
        case Kind::Null: return QVariant();
        default: {
            double d = 0;
            return tryFloat(v, &d) ? QVariant(-d) : QVariant();
        }
        }
    }

    static QVariant arith(Op op, const QVariant& a, const QVariant& b) {
        const Kind ka = kindOf(a), kb = kindOf(b);
        if (ka == Kind::Null || kb == Kind::Null) return QVariant();
        // "+" concatenates when a text meets something that is not a number. 'Due ' + a date gives
        // text, and so does a text plus a Boolean. With a number on either side it adds: '5' + 3
        // gives 8.0, and 'a' + 3 gives Null because 'a' is not a number.
        if (op == Op::Add && (ka == Kind::Text || kb == Kind::Text) && !(isNumber(ka) || isNumber(kb)))
            return VariantToText(a) + VariantToText(b);
        if (op == Op::Add && ka == Kind::Text && kb == Kind::Text) return a.toString() + b.toString();
        // Division is left out so that two integers divide as reals: 7 / 2 gives 3.5.
        if (ka == Kind::Int && kb == Kind::Int && op != Op::Div) {
            const qlonglong x = a.toLongLong(), y = b.toLongLong();
            qlonglong r = 0;
            bool overflow = false;
            switch (op) {
            case Op::Add: overflow = __builtin_add_overflow(x, y, &r); break;
            case Op::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
            default: overflow = __builtin_mul_overflow(x, y, &r); break;
            }
            // On overflow the operation is redone in double below. For example,
            // 9223372036854775807 + 1 gives about 9.223372036854776e18 instead of wrapping.
            if (!overflow) return r;
        }
        double x = 0, y = 0;
        if (!tryFloat(a, &x) || !tryFloat(b, &y)) return QVariant();
        switch (op) {
        case Op::Add: return x + y;
        case Op::Sub: return x - y;
        case Op::Mul: return x * y;
        // Division by zero yields Null rather than an infinity.
        default: return y == 0.0 ? QVariant() : QVariant(x / y);
        }
    }

    QVariant call(const TFilterNode& n) const {
        // The clock is read at every evaluation, so each row sees the time at which it was tested.
        if (n.fn == Fn::GetDate) return QDateTime::currentDateTime();
        const QVariant a = eval(*n.kids[0]);
        // For every function except GETDATE, a Null first argument gives Null.
        if (kindOf(a) == Kind::Null) return QVariant();
        switch (n.fn) {
        case Fn::Upper: return VariantToText(a).toUpper();
        case Fn::Lower: return VariantToText(a).toLower();
        case Fn::Trim: return VariantToText(a).trimmed();
        case Fn::TrimLeft: {
            const QString s = VariantToText(a);
            qsizetype i = 0;
            while (i < s.size() && s[i].isSpace()) ++i;
            return s.mid(i);
        }
        case Fn::TrimRight: {
            const QString s = VariantToText(a);
            qsizetype i = s.size();
            while (i > 0 && s[i - 1].isSpace()) --i;
            return s.left(i);
        }
        case Fn::Substring: {
            const QString s = VariantToText(a);
            const QVariant from = eval(*n.kids[1]);
            double f = 0;
            // VariantToFloat reads Null as 0.0, so tryFloat alone would accept a Null start. The
            // explicit Null test is what makes such a call unknown.
            if (!tryFloat(from, &f) || kindOf(from) == Kind::Null) return QVariant();
            double count = double(s.size());
            if (n.kids.size() > 2) {
                const QVariant c = eval(*n.kids[2]);
                if (kindOf(c) == Kind::Null || !tryFloat(c, &count)) return QVariant();
            }
            if (!std::isfinite(f) || !std::isfinite(count)) return QString();
            // Positions are 1-based and fractions are floored. For s "abcdef", SUBSTRING(s, 2, 3)
            // gives start 2, end 5, offset 1 and length 3, so "bcd". SUBSTRING(s, 0, 3) gives
            // start 1, end 3, so "ab". A start below 1 uses up part of the count.
            const double start = std::max(1.0, std::floor(f));
            const double end = std::floor(f) + std::max(0.0, std::floor(count));
            if (start > double(s.size()) || end <= start) return QString();
            const qsizetype st = qsizetype(start) - 1;
            const qsizetype len = qsizetype(std::min(end, double(s.size()) + 1) - start);
            return s.mid(st, len);
        }
        // QString::size counts UTF-16 code units, so a character outside the Basic Multilingual
        // Plane counts as 2.
        case Fn::Length: return qlonglong(VariantToText(a).size());
        default: break;
        }
        QDateTime dt;
        // Date and time parts of a value that is not a valid date-time give Null rather than an
        // error.
        if (!tryDateTime(a, &dt)) return QVariant();
        switch (n.fn) {
        case Fn::Year: return qlonglong(dt.date().year());
        case Fn::Month: return qlonglong(dt.date().month());
        case Fn::Day: return qlonglong(dt.date().day());
        case Fn::Hour: return qlonglong(dt.time().hour());
        case Fn::Minute: return qlonglong(dt.time().minute());
        case Fn::Second: return qlonglong(dt.time().second());
        case Fn::Date: return dt.date();
        case Fn::Time: return dt.time();
        default: return QVariant();
        }
    }

    const TFilterRow& row_;
    bool ci_;
};

// cell does no bounds check. The array must have a cell at every index the resolver handed out
// when the expression was parsed.
struct ValueRow final : TFilterRow {
    const QVariant* cells;
    explicit ValueRow(const QVariant* c) : cells(c) {}
    QVariant cell(int index) const override { return cells[index]; }
};

}  // namespace

// The kinds are tried in a fixed order, and the first pair that applies decides. Null sorts before
// any value and equals Null: for a Null a and a value b, cmp3(0, 1) gives -1. Two integers compare
// exactly as 64-bit values, while a number mixed with a real or a Boolean compares as doubles.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive) {
    const Kind ka = kindOf(a), kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) return cmp3(int(ka != Kind::Null), int(kb != Kind::Null));
    if (ka == Kind::Int && kb == Kind::Int) return cmp3(a.toLongLong(), b.toLongLong());
    if ((isNumber(ka) || ka == Kind::Bool) && (isNumber(kb) || kb == Kind::Bool)) {
        if (ka == Kind::Bool && kb == Kind::Bool) return cmp3(a.toBool(), b.toBool());
        return cmp3(VariantToFloat(a), VariantToFloat(b));
    }
    if (ka == Kind::Text && kb == Kind::Text)
        return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    if (ka == Kind::DateTime && kb == Kind::DateTime) return compareDateTimes(a, b);
    // A text compared with a date or time is read as a date-time. If either side was a QTime, only
    // the time of day counts.
    if ((ka == Kind::DateTime && kb == Kind::Text) || (ka == Kind::Text && kb == Kind::DateTime)) {
        QDateTime x, y;
        if (tryDateTime(a, &x) && tryDateTime(b, &y)) {
            if (a.metaType().id() == QMetaType::QTime || b.metaType().id() == QMetaType::QTime)
                return cmp3(x.time(), y.time());
            return CompareDateTimes(x, y);
        }
    }
    // A number compared with a text compares numerically when the text reads as a number, so 10 >
    // '9' holds. Otherwise the comparison falls through to comparing texts.
    if ((isNumber(ka) && kb == Kind::Text) || (ka == Kind::Text && isNumber(kb))) {
        double x = 0, y = 0;
        if (tryFloat(a, &x) && tryFloat(b, &y)) return cmp3(x, y);
    }
    if (ka == Kind::Bytes && kb == Kind::Bytes) return cmp3(a.toByteArray(), b.toByteArray());
    if (ka == Kind::Bool && kb == Kind::Text) {
        try {
            return cmp3(a.toBool(), VariantToBoolean(b));
        } catch (const DatasetError&) {
        }
    }
    // Every remaining pair, and every conversion that failed above, is compared by its text form.
    return VariantToText(a).compare(VariantToText(b), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

std::unique_ptr<TFilterExpr> TFilterExpr::parse(const QString& text, const FieldResolver& fields, bool caseInsensitive) {
    // A DatasetError raised while parsing propagates, so no half-built expression is returned.
    Parser parser(text, fields);
    std::unique_ptr<TFilterExpr> e(new TFilterExpr);
    e->root_ = parser.parseAll();
    e->caseInsensitive_ = caseInsensitive;
    return e;
}

// Defined in this file because TFilterNode is a complete type only here, and destroying the node
// tree needs the complete type.
TFilterExpr::~TFilterExpr() = default;

QVariant TFilterExpr::evaluate(const TFilterRow& row) const { return Evaluator(row, caseInsensitive_).eval(*root_); }

bool TFilterExpr::matches(const TFilterRow& row) const {
    const QVariant v = evaluate(row);
    // Only a Boolean true passes. Unknown, false and non-Boolean results such as the integer from
    // a filter of just "Qty" all reject the row.
    return v.metaType().id() == QMetaType::Bool && v.toBool();
}

// row points to an array indexed by the field indexes the resolver returned.
QVariant TFilterExpr::evaluate(const QVariant* row) const { return evaluate(ValueRow(row)); }

bool TFilterExpr::matches(const QVariant* row) const { return matches(ValueRow(row)); }

}  // namespace tamsel::dataset

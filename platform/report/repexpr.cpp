// Recursive-descent parser over a token list. Nesting is limited so that a
// hostile text ends in an error instead of exhausting the stack.
#include "platform/report/repexpr.h"

#include "platform/report/repcommon.h"

#include <cmath>

namespace tamsel::report {

namespace {

// Bounds the counter that the Depth guards in expr, notExpr and unary share. Each parenthesised
// group, call argument, NOT and sign passes through one of these guards, so a text nested 201
// levels deep throws ERepError before the recursion can grow further.
constexpr int kMaxParseDepth = 200;

// End is also the kind of the sentinel token that tokenize always appends last. Text comes from
// single quotes and FieldName from double quotes.
enum class Tok { End, Number, Text, FieldName, Name, Op };

struct Token {
    Tok kind = Tok::End;
    QString text;  // Name: as written; Op: the operator; Text/FieldName: the content
    QVariant number;
    // fail adds 1 to this offset, so messages count positions from 1.
    int pos = 0;   // offset in the source
};

// Digits are tested before names in tokenize, so a token that begins with a digit is always a
// number and never a name.
bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#'); }
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

// Never returns. A failure at offset 0 is reported as position 1.
[[noreturn]] void fail(const QString& what, int pos) {
    throw ERepError(QStringLiteral("%1 (позиция %2)").arg(what).arg(pos + 1));
}

// Skips whitespace and picks the token kind from each token's first character. It always ends the
// list with an End token whose offset is the text's length.
std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        // A number starts with a digit, or with "." followed by a digit. So ".5" is a number while
        // a lone "." stays the member operator.
        if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            int k = i;
            while (k < n && s.at(k).isDigit())
                ++k;
            bool real = false;
            // A fraction is taken only when a digit follows the point. "1.Foo" therefore gives
            // Number 1, Op "." and Name Foo.
            if (k < n && s.at(k) == QLatin1Char('.') && k + 1 < n && s.at(k + 1).isDigit()) {
                real = true;
                ++k;
                while (k < n && s.at(k).isDigit())
                    ++k;
            }
            // The exponent is consumed only when digits follow the "e" or "E", optionally after a
            // sign. "1e5" becomes the double 100000, while "2E" gives Number 2 followed by the
            // Name "E".
            if (k < n && (s.at(k) == QLatin1Char('e') || s.at(k) == QLatin1Char('E'))) {
                int e = k + 1;
                if (e < n && (s.at(e) == QLatin1Char('+') || s.at(e) == QLatin1Char('-')))
                    ++e;
                if (e < n && s.at(e).isDigit()) {
                    real = true;
                    k = e;
                    while (k < n && s.at(k).isDigit())
                        ++k;
                }
            }
            const QString digits = s.mid(i, k - i);
            bool ok = false;
            // Plain digits become qint64. A run too long for qint64 fails toLongLong and is read
            // again as a double. A value that does not parse, or is not finite, such as "1e999",
            // is an error.
            if (!real) {
                const qint64 v = digits.toLongLong(&ok);
                if (ok)
                    t.number = v;
            }
            if (!ok) {
                const double d = digits.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    fail(QStringLiteral("Неверное число %1").arg(digits), i);
                t.number = d;
            }
            t.kind = Tok::Number;
            i = k;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            int k = i + 1;
            for (;;) {
                if (k >= n)
                    fail(QStringLiteral("Текст не закрыт кавычкой"), i);
                if (s.at(k) == c) {
                    if (k + 1 < n && s.at(k + 1) == c) {
                        text += c;
                        k += 2;
                        continue;
                    }
                    break;
                }
                text += s.at(k++);
            }
            t.kind = c == QLatin1Char('\'') ? Tok::Text : Tok::FieldName;
            t.text = text;
            i = k + 1;
        } else if (isNameStart(c)) {
            int k = i + 1;
            while (k < n && isNamePart(s.at(k)))
                ++k;
            t.kind = Tok::Name;
            t.text = s.mid(i, k - i);
            i = k;
        } else {
            // The two-character operators are tried so that "<=" becomes one token rather than "<"
            // and then "=". Any character outside the listed set fails.
            static const char* const two[] = {"<>", "<=", ">="};
            t.kind = Tok::Op;
            t.text = QString(c);
            for (const char* op : two)
                if (s.mid(i, 2) == QLatin1String(op))
                    t.text = QLatin1String(op);
            if (!QStringLiteral("+-*/=<>()[],.").contains(c))
                fail(QStringLiteral("Недопустимый символ \"%1\"").arg(c), i);
            // Advances by 2 for a two-character operator and by 1 otherwise.
            i += int(t.text.size());
        }
        out.push_back(t);
    }
    // The sentinel keeps cur() in range: no parser method advances past End, because End matches
    // no operator, word or operand.
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

// Has one method per grammar level, and each method calls the next, tighter level for its
// operands. pos_ indexes toks_, and a method consumes a token only after checking cur().
class Parser {
public:
    Parser(const QString& source) : src_(source), toks_(tokenize(source)) {}

    // An empty or all-blank text fails before parsing. A token left over after expr(), as in "1
    // 2", fails and is named in the message.
    TRepExprPtr parseAll() {
        if (toks_.front().kind == Tok::End)
            fail(QStringLiteral("Пустое выражение"), 0);
        TRepExprPtr e = expr();
        if (cur().kind != Tok::End)
            fail(QStringLiteral("Лишнее \"%1\"").arg(tokenText(cur())), cur().pos);
        return e;
    }

private:
    const Token& cur() const { return toks_[pos_]; }
    // Only Op tokens count as operators, so the quoted text '+' is never taken as one. isWord
    // matches keywords in any letter case.
    bool isOp(const char* op) const { return cur().kind == Tok::Op && cur().text == QLatin1String(op); }
    bool isWord(const char* w) const {
        return cur().kind == Tok::Name && cur().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // Renders a token for error messages: End as a phrase, and texts and field names with their
    // quotes restored.
    static QString tokenText(const Token& t) {
        switch (t.kind) {
        case Tok::End: return QStringLiteral("конца выражения");
        case Tok::Text: return QLatin1Char('\'') + t.text + QLatin1Char('\'');
        case Tok::FieldName: return QLatin1Char('"') + t.text + QLatin1Char('"');
        case Tok::Number: return t.number.toString();
        default: return t.text;
        }
    }
    void expect(const char* op) {
        if (!isOp(op))
            fail(QStringLiteral("Ожидается \"%1\" вместо %2").arg(QLatin1String(op), tokenText(cur())), cur().pos);
        ++pos_;
    }

    // Raises the shared depth_ for the lifetime of one recursive call and throws once it exceeds
    // kMaxParseDepth. The destructor lowers it again, also while an exception unwinds.
    struct Depth {
        explicit Depth(int& d, int pos) : d_(d) {
            if (++d_ > kMaxParseDepth)
                fail(QStringLiteral("Слишком глубокая вложенность выражения"), pos);
        }
        ~Depth() { --d_; }
        int& d_;
    };

    static TRepExprPtr binary(TRepExprNode::Op op, TRepExprPtr a, TRepExprPtr b) {
        auto n = std::make_shared<TRepExprNode>();
        n->kind = TRepExprNode::Kind::Binary;
        n->op = op;
        n->args = {std::move(a), std::move(b)};
        return n;
    }

    // The loop builds a left-leaning chain: "a OR b OR c" gives Or(Or(a, b), c).
    TRepExprPtr expr() {
        Depth d(depth_, cur().pos);
        TRepExprPtr left = andExpr();
        while (isWord("OR")) {
            ++pos_;
            left = binary(TRepExprNode::Op::Or, left, andExpr());
        }
        return left;
    }
    // AND binds tighter than OR because expr asks andExpr for each operand: "a OR b AND c" gives
    // Or(a, And(b, c)).
    TRepExprPtr andExpr() {
        TRepExprPtr left = notExpr();
        while (isWord("AND")) {
            ++pos_;
            left = binary(TRepExprNode::Op::And, left, notExpr());
        }
        return left;
    }
    // NOT recurses into itself, so "NOT NOT x" nests two Not nodes. Its operand is a whole
    // comparison, so "NOT a = b" gives Not(Eq(a, b)).
    TRepExprPtr notExpr() {
        if (isWord("NOT")) {
            Depth d(depth_, cur().pos);
            ++pos_;
            auto n = std::make_shared<TRepExprNode>();
            n->kind = TRepExprNode::Kind::Not;
            n->args = {notExpr()};
            return n;
        }
        return compare();
    }
    // At most one comparison is taken. In "a < b < c" the second "<" is left unconsumed, so the
    // caller fails on it as an extra token or an unexpected one.
    TRepExprPtr compare() {
        TRepExprPtr left = sum();
        static const struct {
            const char* text;
            TRepExprNode::Op op;
        } ops[] = {{"=", TRepExprNode::Op::Eq}, {"<>", TRepExprNode::Op::Ne}, {"<", TRepExprNode::Op::Lt},
                   {"<=", TRepExprNode::Op::Le}, {">", TRepExprNode::Op::Gt}, {">=", TRepExprNode::Op::Ge}};
        // The order of the table does not matter, because tokenize already produced "<=" and "<>"
        // as whole tokens.
        for (const auto& o : ops)
            if (isOp(o.text)) {
                ++pos_;
                return binary(o.op, left, sum());
            }
        return left;
    }
    // Left-associative: "a - b - c" gives Sub(Sub(a, b), c).
    TRepExprPtr sum() {
        TRepExprPtr left = product();
        for (;;) {
            if (isOp("+")) {
                ++pos_;
                left = binary(TRepExprNode::Op::Add, left, product());
            } else if (isOp("-")) {
                ++pos_;
                left = binary(TRepExprNode::Op::Sub, left, product());
            } else {
                return left;
            }
        }
    }
    // DIV and MOD are words in any case and share the precedence of "*" and "/".
    TRepExprPtr product() {
        TRepExprPtr left = unary();
        for (;;) {
            TRepExprNode::Op op;
            if (isOp("*")) op = TRepExprNode::Op::Mul;
            else if (isOp("/")) op = TRepExprNode::Op::Div;
            else if (isWord("DIV")) op = TRepExprNode::Op::IntDiv;
            else if (isWord("MOD")) op = TRepExprNode::Op::Mod;
            else return left;
            ++pos_;
            left = binary(op, left, unary());
        }
    }
    // A unary plus leaves no node, and "--x" gives Negate(Negate(x)). Postfix binds tighter, so
    // "-a.b" gives Negate(Member(a, b)).
    TRepExprPtr unary() {
        if (isOp("-") || isOp("+")) {
            Depth d(depth_, cur().pos);
            const bool negate = isOp("-");
            ++pos_;
            TRepExprPtr operand = unary();
            if (!negate)
                return operand;
            auto n = std::make_shared<TRepExprNode>();
            n->kind = TRepExprNode::Kind::Negate;
            n->args = {operand};
            return n;
        }
        return postfix();
    }
    // Arguments up to the closing bracket; texts keep each argument's source.
    void arguments(TRepExprNode& node, const char* close, bool keepTexts) {
        // An empty list such as "f()" consumes the closing bracket and adds no arguments.
        if (isOp(close)) {
            ++pos_;
            return;
        }
        for (;;) {
            // After expr() returns, cur().pos is the offset of the "," or the closing bracket. So
            // in "f( a+1 , b)" the trimmed slices are "a+1" and "b".
            const int start = cur().pos;
            node.args.push_back(expr());
            if (keepTexts)
                node.argTexts << src_.mid(start, cur().pos - start).trimmed();
            if (isOp(",")) {
                ++pos_;
                continue;
            }
            expect(close);
            return;
        }
    }
    // Suffixes apply from left to right, the object always in args[0]: "a.b[1].c(2)" gives
    // MemberCall(Index(Member(a, b), 1), c, 2).
    TRepExprPtr postfix() {
        TRepExprPtr node = primary();
        for (;;) {
            if (isOp(".")) {
                ++pos_;
                auto m = std::make_shared<TRepExprNode>();
                if (cur().kind == Tok::Name || cur().kind == Tok::FieldName) {
                    m->quoted = cur().kind == Tok::FieldName;
                    m->name = cur().text;
                    m->upper = m->name.toUpper();
                    ++pos_;
                } else {
                    fail(QStringLiteral("После \".\" ожидается имя"), cur().pos);
                }
                m->args.push_back(node);
                // Only an unquoted name can be called. After a double-quoted field name, a "(" is
                // left for the caller, which then fails on it.
                if (!m->quoted && isOp("(")) {
                    ++pos_;
                    m->kind = TRepExprNode::Kind::MemberCall;
                    arguments(*m, ")", false);
                } else {
                    m->kind = TRepExprNode::Kind::Member;
                }
                node = m;
            } else if (isOp("[")) {
                ++pos_;
                auto ix = std::make_shared<TRepExprNode>();
                ix->kind = TRepExprNode::Kind::Index;
                ix->args.push_back(node);
                arguments(*ix, "]", false);
                node = ix;
            } else {
                return node;
            }
        }
    }
    // The node starts as Const, which the number, text and TRUE/FALSE branches keep. TRUE and
    // FALSE become Bool values.
    TRepExprPtr primary() {
        const Token& t = cur();
        auto n = std::make_shared<TRepExprNode>();
        switch (t.kind) {
        case Tok::Number:
            n->value = t.number;
            ++pos_;
            return n;
        case Tok::Text:
            n->value = t.text;
            ++pos_;
            return n;
        case Tok::Name:
            if (isWord("TRUE") || isWord("FALSE")) {
                n->value = isWord("TRUE");
                ++pos_;
                return n;
            }
            // Operator words can never be used as names, so "AND + 1" fails here.
            if (isWord("AND") || isWord("OR") || isWord("NOT") || isWord("DIV") || isWord("MOD"))
                fail(QStringLiteral("Ожидается операнд вместо \"%1\"").arg(t.text), t.pos);
            n->name = t.text;
            n->upper = t.text.toUpper();
            ++pos_;
            if (isOp("(")) {
                ++pos_;
                n->kind = TRepExprNode::Kind::Call;
                arguments(*n, ")", true);
            } else {
                n->kind = TRepExprNode::Kind::Name;
            }
            return n;
        case Tok::Op:
            if (t.text == QLatin1String("(") || t.text == QLatin1String("[")) {
                // [x] inside an expression is the same as (x).
                const bool square = t.text == QLatin1String("[");
                ++pos_;
                TRepExprPtr inner = expr();
                expect(square ? "]" : ")");
                return inner;
            }
            break;
        default:
            break;
        }
        // End, a field name without a "." before it, and any operator other than an opening
        // bracket all fail here.
        fail(QStringLiteral("Ожидается операнд вместо %1").arg(tokenText(t)), t.pos);
    }

    // src_ is kept so that arguments() can slice each argument's source text.
    QString src_;
    std::vector<Token> toks_;
    size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

// Each call builds a fresh Parser, so calls share no state.
TRepExprPtr RepParseExpression(const QString& text) { return Parser(text).parseAll(); }

// Characters outside brackets build up in literal, and each "[" starts a scan for its match.
// "Total: [Sum(x)] rub" gives the literal "Total: ", the expression Sum(x) and the literal " rub".
TRepTextTemplate RepCompileText(const QString& text) {
    TRepTextTemplate parts;
    QString literal;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching "]", skipping quoted texts and nested brackets.
        int depth = 0;
        // k starts at the opening "[", so that bracket itself raises depth to 1. Inside quotes
        // every character is skipped up to the same quote, so "[f(']')]" closes at its last "]".
        int k = i;
        QChar quote;
        int close = -1;
        for (; k < n; ++k) {
            const QChar ch = text.at(k);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                continue;
            }
            if (ch == QLatin1Char('\'') || ch == QLatin1Char('"'))
                quote = ch;
            else if (ch == QLatin1Char('['))
                ++depth;
            else if (ch == QLatin1Char(']') && --depth == 0) {
                close = k;
                break;
            }
        }
        // With no match, the rest of the text, "[" included, becomes literal, and scanning ends.
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        // The pending literal is flushed first so that the parts keep their order. Adjacent plain
        // characters always end up in one part.
        if (!literal.isEmpty()) {
            parts.push_back(TRepTextPart{literal, nullptr, QString()});
            literal.clear();
        }
        // The expression text excludes both brackets.
        const QString source = text.mid(i + 1, close - i - 1);
        TRepTextPart part;
        part.source = source;
        try {
            part.expr = RepParseExpression(source);
        } catch (const ERepError& e) {
            auto name = std::make_shared<TRepExprNode>();
            name->kind = TRepExprNode::Kind::Name;
            name->name = source.trimmed();
            name->upper = name->name.toUpper();
            name->parseError = e.message();
            part.expr = name;
        }
        parts.push_back(part);
        // Scanning resumes just after the matching "]".
        i = close + 1;
    }
    if (!literal.isEmpty())
        parts.push_back(TRepTextPart{literal, nullptr, QString()});
    return parts;
}

} // namespace tamsel::report

/*
 * Parses a pivot formula into a token tree by textual reduction and evaluates it for a cell. Parse
 * compacts the text, keeping map_ from each kept character to its 1-based source position. It then
 * replaces numbers and quoted fact operands by four-character names of the form %& plus two
 * letters. Next it repeatedly rewrites patterns such as name*name, FUNC(name), (name), comparisons
 * and IF(...) into new tokens until the text stops changing and is a single name. Evaluate first
 * gives each fact token its value for the given members, then walks the tree; any failure or
 * non-finite result leaves the formula without a value.
 */
#include "olap/engine/formula.h"

#include "olap/engine/cubenames.h"
#include "olap/engine/gridinfo.h"
#include "olap/engine/summarysettings.h"

#include <QLocale>
#include <cmath>

namespace tamsel::olap {

namespace {

const QString kBadText = QStringLiteral("Не корректная строка символов");
const QString kBadFunction = QStringLiteral("Не корректная функция");
const QString kUnknownFact = QStringLiteral("Неизвестный факт");

// Placeholder for a token name in the reduction patterns.
constexpr char16_t kName = u'\x01';

// Each flag allows one call form; reduceFunctions tries the one-argument form before the
// two-argument one.
struct TFunctionDef {
    const char16_t* name;
    int operation;
    bool twoArguments;  // NAME(x, y) allowed
    bool oneArgument;   // NAME(x) allowed
    bool defaultRight;  // NAME(x) means NAME(x, 1)
};

// LOG and POWER need two arguments; ROUND and TRUNC also accept one and then work to a multiple of
// 1.
const TFunctionDef kFunctions[] = {
    {u"SIN", opSin, false, true, false},     {u"COS", opCos, false, true, false},
    {u"EXP", opExp, false, true, false},     {u"LOG", opLog, true, false, false},
    {u"ROUND", opRound, true, true, true},   {u"POWER", opPower, true, false, false},
    {u"TRUNC", opTrunc, true, true, true},
};

// Only ASCII digits start or continue a number, not other Unicode digits.
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool finite(double x) { return std::isfinite(x); }

}  // namespace

// An empty locale decimal point falls back to a period.
QChar TFormulaParser::SystemDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point.at(0);
}

// Parsing runs in the constructor, so a bad formula throws EParseError from construction; fact
// names resolve against the view's facts, excluding ownFact.
TFormulaParser::TFormulaParser(const QString& text, TSummaryInfo* ownFact, TGridInfo* view, QChar decimalSeparator)
    : source_(text), ownFact_(ownFact), view_(view), separator_(decimalSeparator) {
    Parse();
}

// Names are only checked against the list here; fact tokens get no TSummaryInfo, so Evaluate
// returns false for a parser built this way.
TFormulaParser::TFormulaParser(const QString& text, const QStringList& factNames, QChar decimalSeparator)
    : source_(text), ownFact_(nullptr), view_(nullptr), factNames_(factNames), separator_(decimalSeparator) {
    Parse();
}

TFormulaParser::~TFormulaParser() = default;

void TFormulaParser::fail(const QString& message, int workingPosition) const {
    // The position in the working text moves back into the formula's own
    // text: every token name before it stands for Length characters.
    QString before = text_.left(qMax(0, workingPosition - 1));
    // Quoted fact text is cut from the prefix first, so token-like text inside quotes is not
    // counted.
    for (;;) {
        const qsizetype q1 = before.indexOf(u'"');
        if (q1 < 0)
            break;
        const qsizetype q2 = before.indexOf(u'"', q1 + 1);
        before.remove(q1, q2 < 0 ? before.size() - q1 : q2 - q1 + 1);
    }
    int position = workingPosition;
    // Each token name in the prefix stands for Length characters but occupies 4. Example: a
    // 3-character number replaced before working position 10 gives 10 + 3 - 4 = 9.
    for (const auto& t : tokens_)
        if (before.contains(t->Name, Qt::CaseInsensitive))
            position += t->Length - 4;
    int source = 1;
    // map_ turns the compact position into the 1-based source position; the index is clamped into
    // range.
    if (!map_.empty())
        source = map_[size_t(qBound(1, position, int(map_.size())) - 1)];
    throw EParseError(message, source);
}

// Names run %&aa, %&ab ... %&az, %&ba and on; byName_ is keyed by the upper-case name because
// Parse upper-cases the working text.
TToken* TFormulaParser::newToken(int operation, int length) {
    if (next_[0] > u'z')
        fail(kBadText, 1);  // more than 676 tokens
    auto t = std::make_unique<TToken>();
    t->Name = QStringLiteral("%&") + QChar(next_[0]) + QChar(next_[1]);
    if (++next_[1] > u'z') {
        next_[1] = u'a';
        ++next_[0];
    }
    t->Operation = operation;
    t->Length = length;
    byName_.insert(t->Name.toUpper(), t.get());
    tokens_.push_back(std::move(t));
    return tokens_.back().get();
}

// A name in the working text that no token owns fails as a bad-text error at position at.
TToken* TFormulaParser::tokenNamed(const QString& name, int at) const {
    TToken* t = byName_.value(name.toUpper());
    if (!t)
        fail(kBadText, at);
    return t;
}

// Only the %& prefix and room for four characters are checked; the two letters are checked by
// lookups in byName_.
bool TFormulaParser::isNameAt(qsizetype i) const {
    return i >= 0 && i + 4 <= text_.size() && text_[i] == u'%' && text_[i + 1] == u'&';
}

// Counts the source characters behind a stretch of working text: a known name adds its Length,
// anything else 1. Example: %&aa*%&ab with lengths 3 and 2 gives 3 + 1 + 2 = 6.
int TFormulaParser::lengthOf(qsizetype at, qsizetype length) const {
    int total = 0;
    for (qsizetype i = at; i < at + length;) {
        if (isNameAt(i)) {
            if (const TToken* t = byName_.value(text_.mid(i, 4).toUpper())) {
                total += t->Length;
                i += 4;
                continue;
            }
        }
        ++total;
        ++i;
    }
    return total;
}

void TFormulaParser::replace(qsizetype at, qsizetype length, TToken* token) { text_.replace(at, length, token->Name); }

// Line breaks are dropped everywhere and blanks only outside quotes; map_ keeps each kept
// character's 1-based index in source_, so a jump in map_ marks a removed blank or break.
void TFormulaParser::compact() {
    text_.clear();
    map_.clear();
    bool quoted = false;
    for (qsizetype i = 0; i < source_.size(); ++i) {
        const QChar c = source_[i];
        if (c == u'\r' || c == u'\n')
            continue;
        if (c == u'"')
            quoted = !quoted;
        else if (c == u' ' && !quoted)
            continue;
        text_ += c;
        map_.push_back(int(i) + 1);
    }
}

void TFormulaParser::replaceNumbers() {
    // The numbers are found on the compact text, where map_ still shows
    // which neighbours stood apart in the formula: a blank or a line break
    // ends a number, and a decimal comma with a blank after it is left to
    // separate arguments, so "IF(1>0, 1, 2)" holds three numbers under a
    // comma separator too, while "0,5" stays one. Tokens are named from the
    // left; the texts are replaced from the right, so that the places found
    // stay valid.
    struct TNumber {
        qsizetype start, end;
        TToken* token;
    };
    // A gap in map_ between i - 1 and i means a blank or line break stood there; only called with
    // i of at least 1.
    const auto blankBefore = [this](qsizetype i) { return map_[size_t(i)] != map_[size_t(i - 1)] + 1; };
    std::vector<TNumber> numbers;
    bool quoted = false;
    for (qsizetype i = 0; i < text_.size();) {
        if (text_[i] == u'"')
            quoted = !quoted;
        if (quoted || !isAsciiDigit(text_[i])) {
            ++i;
            continue;
        }
        qsizetype start = i;
        qsizetype end = start + 1;
        bool separator = false;
        // Digits and at most one separator continue a number; with '.' as separator, 1.2.3 gives
        // the numbers 1.2 and 3.
        while (end < text_.size() && !blankBefore(end)) {
            if (isAsciiDigit(text_[end])) {
                ++end;
            } else if (text_[end] == separator_ && !separator) {
                separator = true;
                ++end;
            } else {
                break;
            }
        }
        // Example with ',' as separator: "1, 2" compacts to "1,2" with a gap before 2, so the
        // comma is given back and the number is 1.
        if (separator_ == u',' && text_[end - 1] == separator_ && end < text_.size() && blankBefore(end))
            --end;
        // A minus joins the number only at the start of the text or right after an opening
        // parenthesis, so "(-3" is the constant -3 while "5-3" stays a subtraction.
        if (start > 0 && text_[start - 1] == u'-' && (start == 1 || text_[start - 2] == u'('))
            --start;
        QString number = text_.mid(start, end - start);
        number.replace(separator_, u'.');
        if (number.endsWith(u'.'))
            number.chop(1);
        // The token's Length is the number's width in the compact text, which lengthOf and fail
        // use.
        TToken* t = newToken(opConstant, int(end - start));
        t->Value = number.toDouble();
        numbers.push_back({start, end, t});
        i = end;
    }
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        replace(n->start, n->end - n->start, n->token);
}

// Each pass replaces the first remaining quoted name, so the loop ends when no quote is left; an
// unclosed quote fails at its position.
void TFormulaParser::replaceFactOperands() {
    for (;;) {
        const qsizetype q1 = text_.indexOf(u'"');
        if (q1 < 0)
            return;
        const qsizetype q2 = text_.indexOf(u'"', q1 + 1);
        if (q2 < 0)
            fail(kBadText + QStringLiteral(": ") + text_.mid(q1 + 1), int(q1) + 1);
        const QString name = text_.mid(q1 + 1, q2 - q1 - 1);
        TSummaryInfo* fact = nullptr;
        bool found = false;
        const QString upper = name.toUpper();
        // The first view fact whose display name matches, ignoring case, is taken, skipping
        // ownFact; a formula naming its own fact fails as an unknown fact.
        if (view_) {
            const TSummarySettings& facts = view_->SummarySettings();
            for (int i = 0; i < facts.Count() && !fact; ++i) {
                TSummaryInfo* item = facts.GetItem(i);
                if (item != ownFact_ && item->DisplayName().toUpper() == upper)
                    fact = item;
            }
            found = fact != nullptr;
        } else if (factNames_) {
            for (const QString& n : *factNames_)
                found = found || n.toUpper() == upper;
        }
        if (!found)
            fail(kUnknownFact + QStringLiteral(": ") + name, int(q1) + 1);
        qsizetype end = q2 + 1;
        int function = FunctionSum;
        // An optional ."caption" suffix picks the function by its caption; without it FunctionSum
        // is used.
        if (end < text_.size() && text_[end] == u'.') {
            if (end + 1 >= text_.size() || text_[end + 1] != u'"')
                fail(kBadFunction + QStringLiteral(": \"\""), int(end) + 1);
            const qsizetype q3 = end + 1;
            const qsizetype q4 = text_.indexOf(u'"', q3 + 1);
            if (q4 < 0)
                fail(kBadFunction + QStringLiteral(": ") + text_.mid(q3 + 1), int(q3) + 1);
            const QString caption = text_.mid(q3 + 1, q4 - q3 - 1).toUpper();
            function = -1;
            // Captions are compared ignoring case for each index 0 .. kFunctionCount - 1; the
            // first match wins.
            for (int f = 0; f < kFunctionCount && function < 0; ++f)
                if (GetFunctionCaption(f).toUpper() == caption)
                    function = f;
            if (function < 0)
                fail(kBadFunction + QStringLiteral(": ") + text_.mid(q3 + 1, q4 - q3 - 1), int(q3) + 1);
            end = q4 + 1;
        }
        // Length covers the quotes and any suffix: a five-letter name without suffix gives 7.
        TToken* t = newToken(opFact, int(end - q1));
        t->Fact = fact;
        t->Function = function;
        replace(q1, end - q1, t);
    }
}

// Tries every start from the left, so the leftmost place where pattern fits wins; kName matches
// any %&-prefixed four-character name, and each matched name must belong to a token or the parse
// fails.
std::optional<TFormulaParser::TMatch> TFormulaParser::match(const QString& pattern) const {
    for (qsizetype start = 0; start < text_.size(); ++start) {
        qsizetype pos = start;
        QStringList names;
        bool ok = true;
        for (QChar p : pattern) {
            if (p == kName) {
                if (!isNameAt(pos)) {
                    ok = false;
                    break;
                }
                names << text_.mid(pos, 4);
                pos += 4;
            } else if (pos < text_.size() && text_[pos] == p) {
                ++pos;
            } else {
                ok = false;
                break;
            }
        }
        if (!ok)
            continue;
        TMatch m{start, pos - start, {}};
        for (const QString& name : names)
            m.operands.push_back(tokenNamed(name, int(start) + 1));
        return m;
    }
    return std::nullopt;
}

// The new token's Length is the source width of the whole matched stretch, so positions reported
// by fail stay exact across nesting.
TToken* TFormulaParser::reduce(const TMatch& m, int operation) {
    TToken* t = newToken(operation, lengthOf(m.at, m.length));
    replace(m.at, m.length, t);
    return t;
}

// The leftmost match among the group's operators wins, which reduces equal precedence left to
// right: in A-B+C, A-B is found before B+C, giving (A-B)+C. The operation is opFirst offset by the
// operator's index in operators.
bool TFormulaParser::reduceBinary(const QString& operators, int opFirst) {
    std::optional<TMatch> best;
    int op = 0;
    for (int k = 0; k < operators.size(); ++k) {
        std::optional<TMatch> m = match(QString(kName) + operators[k] + QString(kName));
        if (m && (!best || m->at < best->at)) {
            best = m;
            op = opFirst + k;
        }
    }
    if (!best)
        return false;
    TToken* t = reduce(*best, op);
    t->Left = best->operands[0];
    t->Right = best->operands[1];
    return true;
}

// Returns after the first reduction; Parse calls it again until nothing matches.
bool TFormulaParser::reduceFunctions() {
    for (const TFunctionDef& f : kFunctions) {
        const QString name = QString::fromUtf16(f.name);
        for (int arguments = 1; arguments <= 2; ++arguments) {
            if ((arguments == 1 && !f.oneArgument) || (arguments == 2 && !f.twoArguments))
                continue;
            const std::optional<TMatch> m = match(arguments == 1 ? name + u'(' + kName + u')'
                                                                 : name + u'(' + kName + u',' + kName + u')');
            if (!m)
                continue;
            TToken* right = arguments == 2 ? m->operands[1] : nullptr;
            // The default right operand is a constant 1 with Length 0, since it has no source
            // text.
            if (arguments == 1 && f.defaultRight) {
                right = newToken(opConstant, 0);
                right->Value = 1;
            }
            TToken* t = reduce(*m, f.operation);
            t->Left = m->operands[0];
            t->Right = right;
            return true;
        }
    }
    return false;
}

// Only parentheses around a single name are removed, so the operators inside must be reduced
// first; in the same round reduceFunctions already took NAME(x).
bool TFormulaParser::reduceParentheses() {
    const std::optional<TMatch> m = match(QString(u'(') + kName + u')');
    if (!m)
        return false;
    reduce(*m, opParentheses)->Left = m->operands[0];
    return true;
}

// Only the first kind that matches is reduced in a round, in table order. "<=" is never split into
// "<" or "=" because both patterns need a name right next to the operator.
bool TFormulaParser::reduceComparison() {
    static const struct {
        const char16_t* op;
        int operation;
    } comparisons[] = {{u"<", opLess},       {u">", opGreater},         {u"=", opEqual},
                       {u"<=", opLessEqual}, {u">=", opGreaterEqual}, {u"<>", opNotEqual}};
    for (const auto& c : comparisons) {
        const std::optional<TMatch> m = match(QString(kName) + QString::fromUtf16(c.op) + QString(kName));
        if (!m)
            continue;
        TToken* t = reduce(*m, c.operation);
        t->Left = m->operands[0];
        t->Right = m->operands[1];
        return true;
    }
    return false;
}

// The three-argument form is tried first; IF(c, a) becomes opIf2.
bool TFormulaParser::reduceIf() {
    for (int arguments = 3; arguments >= 2; --arguments) {
        QString pattern = QStringLiteral("IF(") + kName + u',' + kName;
        if (arguments == 3)
            pattern += QString(u',') + kName;
        pattern += u')';
        const std::optional<TMatch> m = match(pattern);
        if (!m)
            continue;
        TToken* t = reduce(*m, arguments == 3 ? opIf3 : opIf2);
        t->Condition = m->operands[0];
        t->Left = m->operands[1];
        t->Right = arguments == 3 ? m->operands[2] : nullptr;
        return true;
    }
    return false;
}

void TFormulaParser::Parse() {
    tokens_.clear();
    byName_.clear();
    root_ = nullptr;
    next_[0] = next_[1] = u'a';
    compact();
    replaceNumbers();
    replaceFactOperands();
    // Upper-casing comes after the fact names are replaced, so function names and IF match in any
    // case.
    text_ = text_.toUpper();
    // Example: (1+2)*3 becomes (A+B)*C with three number tokens; round one reduces A+B and then
    // the parentheses, round two the product, and round three changes nothing, ending the loop.
    for (;;) {
        const QString before = text_;
        while (reduceBinary(QStringLiteral("*/"), opMultiply)) {
        }
        while (reduceBinary(QStringLiteral("+-"), opAdd)) {
        }
        while (reduceFunctions()) {
        }
        reduceParentheses();
        reduceComparison();
        reduceIf();
        if (text_ == before)
            break;
    }
    // The result must be exactly one known name; anything else fails at 1, or at 5 when text
    // follows the first name.
    if (!isNameAt(0) || !byName_.contains(text_.left(4).toUpper()))
        fail(kBadText, 1);
    if (text_.size() != 4)
        fail(kBadText, 5);
    root_ = byName_.value(text_.toUpper());
}

bool TFormulaParser::Evaluate(const std::vector<int>& members, double& value) {
    if (!root_)
        return false;
    // Every fact token is filled before the walk, even one in an IF branch that will not be taken;
    // a fact without a value leaves the whole formula without one.
    for (const auto& t : tokens_)
        if (t->Operation == opFact && (!t->Fact || !t->Fact->CalcValue(members, t->Function, t->Value)))
            return false;
    double v = 0;
    if (!evaluate(root_, v))
        return false;
    value = v;
    return true;
}

// Returns false for any undefined result: division by zero, bad LOG arguments, rounding overflow,
// an unknown operation or a non-finite value.
bool TFormulaParser::evaluate(const TToken* t, double& value) const {
    double a = 0, b = 0;
    const auto both = [&] { return evaluate(t->Left, a) && evaluate(t->Right, b); };
    switch (t->Operation) {
    case opConstant:
    case opFact: value = t->Value; break;
    case opMultiply:
        if (!both())
            return false;
        value = a * b;
        break;
    case opDivide:
        if (!both() || b == 0)
            return false;
        value = a / b;
        break;
    case opAdd:
        if (!both())
            return false;
        value = a + b;
        break;
    case opSubtract:
        if (!both())
            return false;
        value = a - b;
        break;
    case opParentheses:
        if (!evaluate(t->Left, value))
            return false;
        break;
    case opSin:
    case opCos:
    case opExp:
        if (!evaluate(t->Left, a))
            return false;
        value = t->Operation == opSin ? std::sin(a) : t->Operation == opCos ? std::cos(a) : std::exp(a);
        break;
    case opLog:
        // LOG(a, b) is the logarithm of a to base b: LOG(8, 2) = ln 8 / ln 2 = 3.
        if (!both() || a <= 0 || b <= 0 || b == 1)
            return false;
        value = std::log(a) / std::log(b);
        break;
    case opRound:
    case opTrunc: {
        if (!both() || b == 0)
            return false;
        // ROUND and TRUNC work to a multiple of b: ROUND(7, 2) is nearbyint(3.5) * 2 = 8 under the
        // default rounding mode, TRUNC(-7, 2) is -3 * 2 = -6.
        const double q = a / b;
        // Rounding to a whole number beyond 64 bits fails as an overflow.
        if (!finite(q) || std::fabs(q) >= 9.2233720368547758e18)
            return false;
        value = (t->Operation == opRound ? std::nearbyint(q) : std::trunc(q)) * b;
        break;
    }
    case opPower:
        if (!both())
            return false;
        // An exponent of 0 gives 1 for any base, 0 included.
        value = b == 0 ? 1.0 : std::pow(a, b);
        break;
    case opLess:
    case opGreater:
    case opEqual:
    case opLessEqual:
    case opGreaterEqual:
    case opNotEqual: {
        if (!both())
            return false;
        bool r = false;
        switch (t->Operation) {
        case opLess: r = a < b; break;
        case opGreater: r = a > b; break;
        case opEqual: r = a == b; break;
        case opLessEqual: r = a <= b; break;
        case opGreaterEqual: r = a >= b; break;
        default: r = a != b; break;
        }
        // Comparisons yield 1 or 0, the values the IF tokens test.
        value = r ? 1 : 0;
        break;
    }
    case opIf2:
    case opIf3: {
        double condition = 0;
        if (!evaluate(t->Condition, condition))
            return false;
        // Only a condition of exactly 1 takes the left branch; any other value, such as 0.5, takes
        // the right one, and IF with two arguments then has no value.
        if (condition == 1)
            return evaluate(t->Left, value);
        if (t->Operation == opIf2)
            return false;
        return evaluate(t->Right, value);
    }
    default: return false;
    }
    // Every result passes this check, so an overflow in exp or pow fails evaluation.
    return finite(value);
}

}  // namespace tamsel::olap

// The formula language of user facts: numbers, fact operands ("Fact" or
// "Fact"."Function caption"), + - * /, parentheses, the comparisons
// < > = <= >= <>, SIN COS EXP LOG ROUND POWER TRUNC and IF.
//
// Design notes
// ------------
// Parsing rewrites a working copy of the text until one token name is left.
// The working copy is the formula without line breaks and without blanks
// outside double quotes; a blank or a line break that was dropped still ends
// a number, and a decimal comma right before one is no part of the number
// but separates arguments ("ROUND(1234, 100)" under a comma separator as
// under a point, while "0,5" is a half there and POWER(2,3) reads the one
// number 2,3). Numbers and then fact operands are replaced by the
// names of new tokens ("%&" and two letters), the text is upper-cased, and
// then reduction passes replace the leftmost occurrence of each pattern
// (T stands for a token name) by a new token, in this order, until a pass
// changes nothing:
//   T*T and T/T (repeated), T+T and T-T (repeated), the functions in table
//   order NAME(T) / NAME(T,T) (repeated), (T) once, one comparison once,
//   IF(T,T,T) or IF(T,T) once.
// Because the multiplicative step always runs first and operators only
// combine neighbouring names, * and / bind tighter than + and -, both
// left-associative; a function's arguments and a parenthesised expression
// are reduced to single names before the function or parenthesis is.
// A minus sign belongs to a number only as the first character of the text
// or right after "(", so 2*-3 is malformed while 2*(-3) is -6.
//
// Token names run from "%&aa" to "%&zz", so a formula holds at most 676
// tokens; that also bounds the depth of the evaluation. Tokens are owned by
// the parser and refer only to tokens made before them.
//
// Evaluation fills every fact operand from the view (the fact's aggregate
// for the member vector, as its data cell shows it) and computes the tree
// in double precision. An operand without a value, a division by zero, a
// logarithm or power outside its domain, an overflow or an IF with two
// arguments whose condition is not exactly 1 give no value.
#pragma once

#include "olap/engine/cubeerrors.h"

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace tamsel::olap {

class TGridInfo;
class TSummaryInfo;

// A malformed formula. Position is the 1-based position in the formula's
// own text where the fault was found (for the formula editor's cursor).
class EParseError : public Exception {
public:
    EParseError(const QString& message, int position) : Exception(message), position_(position) {}
    int Position() const { return position_; }

private:
    int position_;
};

enum TTokenOperation : int {
    opConstant = -1,
    opFact = 0,
    opMultiply = 1,
    opDivide = 2,
    opAdd = 3,
    opSubtract = 4,
    opParentheses = 5,
    opSin = 6,
    opCos = 7,
    opExp = 8,
    opLog = 9,
    opRound = 10,
    opPower = 11,
    opTrunc = 12,
    opLess = 13,
    opGreater = 14,
    opEqual = 15,
    opLessEqual = 16,
    opGreaterEqual = 17,
    opNotEqual = 18,
    opIf2 = 19,
    opIf3 = 20,
};

struct TToken {
    QString Name;    // "%&" and two letters
    int Length = 0;  // characters of the working text it stands for
    int Operation = opConstant;
    TToken* Left = nullptr;  // first operand; the then-value of IF
    TToken* Right = nullptr;  // second operand; the else-value of IF
    TToken* Condition = nullptr;  // IF's condition
    TSummaryInfo* Fact = nullptr;  // fact operand
    int Function = 0;              // fact operand's aggregate function
    double Value = 0;              // constant, or a fact operand's value
};

class TFormulaParser {
public:
    // Parses text for the fact ownFact (which the formula cannot refer to)
    // over the facts of view; EParseError when the text is malformed.
    TFormulaParser(const QString& text, TSummaryInfo* ownFact, TGridInfo* view,
                   QChar decimalSeparator = SystemDecimalSeparator());
    // Parses text where no view exists yet (a template being designed):
    // fact operands are looked up among these display names and bound to no
    // fact, so Evaluate answers no value.
    TFormulaParser(const QString& text, const QStringList& factNames,
                   QChar decimalSeparator = SystemDecimalSeparator());
    ~TFormulaParser();
    TFormulaParser(const TFormulaParser&) = delete;
    TFormulaParser& operator=(const TFormulaParser&) = delete;

    const QString& Text() const { return source_; }
    // Parses the text again (the tokens of an earlier parse are freed).
    void Parse();
    // The value for a member vector of the view (one member index or -1
    // per active dimension); false when there is none.
    bool Evaluate(const std::vector<int>& members, double& value);

    const TToken* Root() const { return root_; }
    int TokenCount() const { return int(tokens_.size()); }

    // The decimal separator of the system's number format.
    static QChar SystemDecimalSeparator();

private:
    TToken* newToken(int operation, int length);
    TToken* tokenNamed(const QString& name, int at) const;
    bool isNameAt(qsizetype i) const;
    [[noreturn]] void fail(const QString& message, int workingPosition) const;
    void compact();
    void replaceNumbers();
    void replaceFactOperands();
    // A pattern found in the working text: where, how long, and the tokens
    // that stand at its name places.
    struct TMatch {
        qsizetype at;
        qsizetype length;
        std::vector<TToken*> operands;
    };
    // The leftmost occurrence of a pattern in which U+0001 stands for a
    // token name.
    std::optional<TMatch> match(const QString& pattern) const;
    // Replaces a match by a new token of the operation.
    TToken* reduce(const TMatch& m, int operation);
    bool reduceBinary(const QString& operators, int opFirst);
    bool reduceFunctions();
    bool reduceParentheses();
    bool reduceComparison();
    bool reduceIf();
    void replace(qsizetype at, qsizetype length, TToken* token);
    int lengthOf(qsizetype at, qsizetype length) const;
    bool evaluate(const TToken* t, double& value) const;

    QString source_;
    QString text_;            // the working text
    std::vector<int> map_;    // source position (1-based) of each compact character
    std::vector<std::unique_ptr<TToken>> tokens_;
    QHash<QString, TToken*> byName_;  // upper-cased names
    TToken* root_ = nullptr;
    char16_t next_[2] = {u'a', u'a'};
    TSummaryInfo* ownFact_;
    TGridInfo* view_;
    std::optional<QStringList> factNames_;  // the checking form's facts
    QChar separator_;
};

}  // namespace tamsel::olap

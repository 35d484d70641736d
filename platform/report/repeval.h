// Evaluating report expressions.
//
// Names mean, in this order: PAGE#, TOTALPAGES and LINE# (while a report is
// prepared); a dictionary variable (its value evaluated as an expression
// unless it is not a text or was stored as a literal); a field of the
// dataset of the band being printed, then of its masters; a function of a
// library called without arguments. "a.b" is field b of dataset a (also
// "owner.dataset.field"), else property b of object a; for an object that
// offers a dataset under its own name, b is a field when the dataset has
// one of that name and a property of the object otherwise. IIF evaluates only
// the branch it takes; SUM and COUNT answer the totals the preparation
// keeps for them (repengine.cpp).
//
// Values are QVariants: numbers (64-bit integers or doubles), texts,
// Booleans, dates and Null. "+" joins texts when either side is a text.
#pragma once

#include "platform/report/repexpr.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

namespace tamsel::report {

class TRepReport;
class TRepDataSet;

// What a preparation adds to the names an expression can use.
class TRepRunContext {
public:
    virtual ~TRepRunContext();
    virtual int PageNumber() const = 0;
    // Marks that the report needs a second pass.
    virtual int TotalPages() = 0;
    virtual int LineNumber() const = 0;
    // A field of the current band's dataset or one of its masters.
    virtual bool CurrentField(const QString& name, QVariant& value) = 0;
    // A field of a named dataset (the row a footer closes when it is one
    // the preparation walks).
    virtual QVariant DataSetField(TRepDataSet* dataSet, const QString& field) = 0;
    // The total of a SUM or COUNT call; throws when the call has none.
    virtual QVariant Aggregate(const TRepExprNode* call) = 0;
};

class TRepEvaluator {
public:
    explicit TRepEvaluator(TRepReport& report, TRepRunContext* run = nullptr);
    ~TRepEvaluator();
    TRepEvaluator(const TRepEvaluator&) = delete;
    TRepEvaluator& operator=(const TRepEvaluator&) = delete;

    QVariant Evaluate(const TRepExprPtr& node);
    // Parses (once per distinct text) and evaluates.
    QVariant Calc(const QString& expression);
    // The text with every [expression] part replaced by its value as text.
    QString Expand(const TRepTextTemplate& parts);

    // The evaluator running now (innermost), or nullptr.
    static TRepEvaluator* Current();

private:
    QVariant eval(const TRepExprNode& n);
    QVariant name(const TRepExprNode& n);
    QVariant call(const TRepExprNode& n);
    QVariant member(const TRepExprNode& n);
    QVariant memberCall(const TRepExprNode& n);
    QVariant index(const TRepExprNode& n);
    QVariant variable(const QString& name, bool& found);

    TRepReport& report_;
    TRepRunContext* run_;
    QHash<QString, TRepExprPtr> cache_;
    QStringList variableStack_; // variables being evaluated (a cycle is an error)
    // Library calls under way: Calc of one of their argument texts
    // evaluates the argument already parsed (a SUM inside keeps its total).
    std::vector<const TRepExprNode*> libraryCalls_;
    int depth_ = 0;
};

// Booleans as they are, numbers not 0, texts "TRUE"/"FALSE" (any case);
// ERepError for anything else.
bool RepToBool(const QVariant& value);

} // namespace tamsel::report

// Filter expressions.
//
// A filter text is parsed once into a tree and evaluated against rows of
// cells. The grammar (keywords and function names ignore case):
//
//   expr     := and { OR and }
//   and      := not { AND not }
//   not      := NOT not | compare
//   compare  := sum [ op sum | IS [NOT] NULL | [NOT] LIKE sum
//                   | [NOT] IN "(" expr { "," expr } ")" ]
//   op       := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   sum      := product { ("+" | "-") product }
//   product  := unary { ("*" | "/") unary }
//   unary    := "-" unary | primary
//   primary  := number | 'text' | NULL | TRUE | FALSE | field
//             | name "(" [ expr { "," expr } ] ")" | "(" expr ")"
//   field    := name | [any text] | "any text"
//
// Functions: UPPER, LOWER, TRIM, TRIMLEFT, TRIMRIGHT, SUBSTRING(s, from
// [, count]) counting from 1, LENGTH, YEAR, MONTH, DAY, HOUR, MINUTE,
// SECOND, GETDATE, DATE, TIME.
//
// Values follow SQL: an operand that is Null makes a comparison unknown,
// and a row passes only when the whole expression is true. A text compared
// with a number or date is converted to it. "=" and "<>" against a text
// literal ending in "*" compare the prefix before the star. LIKE uses "%"
// and "_". "+" joins texts. Nesting is limited, so hostile text cannot
// exhaust the stack.
#pragma once

#include "platform/dataset/fieldtypes.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

namespace tamsel::dataset {

struct TFilterNode;

// A row as the evaluator reads it: the value of a cell by cell index.
class TFilterRow {
public:
    virtual QVariant cell(int index) const = 0;

protected:
    ~TFilterRow() = default;
};

class TFilterExpr {
public:
    // Maps a field name to its cell index and type; -1 when unknown.
    using FieldResolver = std::function<int(const QString& name, TFieldDataType* type)>;

    // Raises DatasetError ("Filter expression error at 7: ...") for bad
    // text or an unknown field.
    static std::unique_ptr<TFilterExpr> parse(const QString& text, const FieldResolver& fields,
                                              bool caseInsensitive = false);
    ~TFilterExpr();

    // The expression's value for a row (cells indexed as the resolver said).
    QVariant evaluate(const TFilterRow& row) const;
    // True only when the value is a true Boolean.
    bool matches(const TFilterRow& row) const;
    // The same for a row of values in memory.
    QVariant evaluate(const QVariant* row) const;
    bool matches(const QVariant* row) const;

private:
    TFilterExpr() = default;
    std::unique_ptr<TFilterNode> root_;
    bool caseInsensitive_ = false;
};

// Three-way comparison of two non-null values of the dataset's storage
// types: numbers as numbers, dates and times in order, texts by code point
// (or without regard to case), Booleans false < true. Values of unlike
// kinds compare by their texts.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);

}  // namespace tamsel::dataset

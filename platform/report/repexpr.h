// Report expressions: the parser and the parsed form.
//
// Grammar (keywords and names ignore letter case):
//   expr     := and { OR and }
//   and      := not { AND not }
//   not      := NOT not | compare
//   compare  := sum [ ("=" | "<>" | "<" | "<=" | ">" | ">=") sum ]
//   sum      := product { ("+" | "-") product }
//   product  := unary { ("*" | "/" | DIV | MOD) unary }
//   unary    := ("-" | "+") unary | postfix
//   postfix  := primary { "." (name | "field name") [ "(" args ")" ] | "[" args "]" }
//   primary  := number | 'text' | TRUE | FALSE | name [ "(" args ")" ]
//             | "(" expr ")" | "[" expr "]"
// Texts are in single quotes, a quote inside doubled. A name is made of
// letters (any alphabet), digits, "_" and "#" (PAGE#, LINE#) and does not
// start with a digit. "a.b" is a field of dataset a or a property of object
// a; "a.b(...)" a method call; "a.b[...]" an indexed property; a double-
// quoted name after "." is always a field name.
//
// A memo text mixes plain text and [expression] parts; brackets inside an
// expression (indexed properties) nest, and brackets inside quotes do not
// count. A "[" without its "]" is plain text.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace tamsel::report {

struct TRepExprNode {
    enum class Kind : quint8 {
        Const,      // value
        Name,       // name (a variable, a field of the band's dataset, a function without arguments)
        Call,       // name(args)
        Member,     // args[0].name
        MemberCall, // args[0].name(args[1..])
        Index,      // args[0][args[1..]]
        Negate,
        Not,
        Binary,
    };
    enum class Op : quint8 { Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Le, Gt, Ge, And, Or };

    Kind kind = Kind::Const;
    Op op = Op::Add;
    QVariant value;
    QString name;         // as written
    QString upper;        // upper-cased
    bool quoted = false;  // Member: the name was double-quoted (a field)
    std::vector<std::shared_ptr<TRepExprNode>> args;
    QStringList argTexts; // Call: each argument's source text
    QString parseError;   // Name standing for a bracket text that did not parse
};
using TRepExprPtr = std::shared_ptr<TRepExprNode>;

// Throws ERepError naming what was expected and where.
TRepExprPtr RepParseExpression(const QString& text);

// A memo text split into plain parts and expressions.
struct TRepTextPart {
    QString literal;
    TRepExprPtr expr; // null for a plain part
    QString source;   // the expression's text, for messages
};
using TRepTextTemplate = std::vector<TRepTextPart>;

// Splits a text; an expression that does not parse becomes a Name node
// carrying the error, so that a variable whose name is the whole bracket
// text (blanks included) still works and anything else reports the error
// when evaluated.
TRepTextTemplate RepCompileText(const QString& text);

// Calls every function f(node) of the tree, children first.
template <class F> void RepVisitNodes(const TRepExprPtr& node, F&& f) {
    if (!node)
        return;
    for (const TRepExprPtr& a : node->args)
        RepVisitNodes(a, f);
    f(node);
}

} // namespace tamsel::report

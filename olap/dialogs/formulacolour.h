// Formula texts in the dialogs: colouring while the text is typed (the
// formula dialog) and the references inserted from fact lists.
//
// Colouring:
//
//   - every quoted operand, from its opening to its closing quote, purple
//     when it names one of the listed facts (with the dot form, also one
//     of the eleven function captions), red otherwise; an unclosed quote
//     colours to the end of the text;
//   - parentheses outside quotes bold; when opening ones outnumber closing
//     ones by k, the first k opening ones red; when closing ones outnumber
//     opening ones by k, the last k closing ones red;
//   - each function name (SIN, COS, EXP, LOG, ROUND, POWER, TRUNC) directly
//     followed by "(" outside quotes blue; IF directly followed by "("
//     outside quotes bold.
// Names and captions compare without regard to letter case, as the parser
// compares them. Everything not listed stays black and plain.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <vector>

class QTreeWidgetItem;

namespace tamsel::olap {

struct TFormulaSpan {
    int Start = 0;
    int Length = 0;
    QColor Color;  // invalid: keep the colour
    bool Bold = false;

    bool operator==(const TFormulaSpan&) const = default;
};

inline const QColor kFormulaOperandColor{0x80, 0x00, 0x80};  // purple
inline const QColor kFormulaErrorColor{0xFF, 0x00, 0x00};
inline const QColor kFormulaFunctionColor{0x00, 0x00, 0xFF};

// The spans to apply, in order, over a black plain text.
std::vector<TFormulaSpan> FormulaColouring(const QString& text, const QStringList& facts);

// The reference a node of a fact list stands for: "Fact" for a top-level
// node (a fact), "Fact"."Function" for its child (a function).
QString FormulaReference(const QTreeWidgetItem* node);

}  // namespace tamsel::olap

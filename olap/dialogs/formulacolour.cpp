/*
 * Computes the colour and bold spans for a formula text in three passes over the same string:
 * quoted operands, then parentheses, then function names. The first pass fills a per-character
 * mask of quoted positions. The later passes skip every position the mask covers, so parentheses
 * or names inside an operand keep the operand's colour. The caller applies the spans in the order
 * returned.
 */
#include "olap/dialogs/formulacolour.h"

#include "olap/engine/cubenames.h"

#include <QTreeWidgetItem>

namespace tamsel::olap {

namespace {

// Compares without regard to case, so "sales" matches a listed "Sales".
bool listed(const QStringList& names, const QString& name) { return names.contains(name, Qt::CaseInsensitive); }

QStringList functionCaptions() {
    QStringList out;
    for (int i = 0; i < kFunctionCount; ++i)
        out << GetFunctionCaption(i);
    return out;
}

}  // namespace

std::vector<TFormulaSpan> FormulaColouring(const QString& text, const QStringList& facts) {
    std::vector<TFormulaSpan> spans;
    const int n = int(text.size());
    std::vector<bool> quoted(size_t(n), false);  // inside an operand, quotes included

    // Operands.
    for (int i = 0; i < n; ++i) {
        if (text[i] != '"')
            continue;
        // For "Sales"."Sum" at offset 0, close is 6 and the dot and quote at 7 and 8 start the
        // function part. end then becomes 12, giving one span of length 13, and both names must be
        // listed for it to be purple.
        const int close = int(text.indexOf('"', i + 1));
        int end = close;
        bool known = close >= 0 && listed(facts, text.mid(i + 1, close - i - 1));
        if (close >= 0 && close + 2 < n && text[close + 1] == '.' && text[close + 2] == '"') {
            end = int(text.indexOf('"', close + 3));
            known = known && end >= 0 && listed(functionCaptions(), text.mid(close + 3, end - close - 3));
        }
        if (end < 0)
            end = n - 1;
        spans.push_back({i, end - i + 1, known ? kFormulaOperandColor : kFormulaErrorColor, false});
        for (int k = i; k <= end; ++k)
            quoted[size_t(k)] = true;
        // The loop's increment resumes just after the span's last character.
        i = end;
    }

    // Parentheses.
    std::vector<int> opens, closes;
    for (int i = 0; i < n; ++i) {
        if (quoted[size_t(i)])
            continue;
        if (text[i] == '(')
            opens.push_back(i);
        else if (text[i] == ')')
            closes.push_back(i);
    }
    for (int i : opens)
        spans.push_back({i, 1, QColor(), true});
    for (int i : closes)
        spans.push_back({i, 1, QColor(), true});
    // Parentheses are counted, not paired. For "((a)" there are two opening ones and one closing
    // one, so excess is 1 and the one at offset 0 turns red. The red spans come after the bold
    // ones, so they are merged last.
    const int excess = int(opens.size()) - int(closes.size());
    for (int k = 0; k < excess; ++k)
        spans.push_back({opens[size_t(k)], 1, kFormulaErrorColor, true});
    for (int k = 0; k < -excess; ++k)
        spans.push_back({closes[closes.size() - 1 - size_t(k)], 1, kFormulaErrorColor, true});

    // Function names and IF.
    static const char* const functions[] = {"SIN", "COS", "EXP", "LOG", "ROUND", "POWER", "TRUNC", "IF"};
    for (const char* f : functions) {
        const QString name = QString::fromLatin1(f) + '(';
        // Searching with "(" attached matches only names used as calls. Each hit restarts the
        // search one character later, and hits inside operands are skipped.
        for (qsizetype at = text.indexOf(name, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(name, at + 1, Qt::CaseInsensitive)) {
            if (quoted[size_t(at)])
                continue;
            // IF gets bold on its two letters only; the other names are coloured without their
            // parenthesis.
            if (name == QLatin1String("IF("))
                spans.push_back({int(at), 2, QColor(), true});
            else
                spans.push_back({int(at), int(name.size()) - 1, kFormulaFunctionColor, false});
        }
    }
    return spans;
}

QString FormulaReference(const QTreeWidgetItem* node) {
    if (!node)
        return QString();
    const auto quoted = [](const QString& s) { return '"' + s + '"'; };
    // A node with a parent is a function under a fact, so it yields "Fact"."Function"; a null node
    // yields an empty string.
    return node->parent() ? quoted(node->parent()->text(0)) + '.' + quoted(node->text(0)) : quoted(node->text(0));
}

}  // namespace tamsel::olap

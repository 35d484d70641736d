#include "workbench/maskedit.h"

#include "data/editmask.h"
#include "script/engine/rtl_datetime.h"

namespace tamsel::workbench {

namespace {

// Characters with a meaning in Qt's input masks; fixed ones are escaped.
bool IsQtMaskMeta(QChar c) {
    return QStringLiteral("AaNnXx90DdHhBb#<>!\\[]{};").contains(c);
}

// The source mask code of an input position and its Qt equivalent.
QChar QtInputCode(QChar c) {
    switch (c.unicode()) {
    case 'L': return u'A';
    case 'l': return u'a';
    case 'A': return u'N';
    case 'a': return u'n';
    case 'C': return u'X';
    case 'c': return u'x';
    case '0': return u'9';
    case '9': return u'0';
    case '#': return u'#';
    default: return QChar();
    }
}

} // namespace

TEditMask TranslateEditMask(const QString& mask, QChar dateSeparator) {
    TEditMask out;
    const data::TParsedEditMask parsed = data::ReadEditMask(mask, dateSeparator);
    QString qt;
    for (const data::TEditMaskItem& item : parsed.Items) {
        switch (item.kind) {
        case data::TEditMaskItem::Input:
            qt += QtInputCode(item.code);
            out.Literal.push_back(false);
            break;
        case data::TEditMaskItem::Fixed:
            if (IsQtMaskMeta(item.code))
                qt += u'\\';
            qt += item.code;
            out.Literal.push_back(true);
            break;
        case data::TEditMaskItem::Case: // '>', '<' and '!' mean the same in Qt's masks
            qt += item.code;
            break;
        }
    }
    if (out.Literal.empty())
        return TEditMask();
    out.KeepLiterals = parsed.KeepLiterals;
    out.QtMask = qt + u';' + parsed.Blank;
    return out;
}

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const QString& mask) {
    editMask_ = mask;
    translated_ = TranslateEditMask(mask, data::DateSeparatorOf(engine::rtl::dateFormat()));
    setInputMask(translated_.QtMask);
}

QString TMaskEdit::Text() const {
    if (translated_.QtMask.isEmpty())
        return text();
    // Qt's own text keeps the fixed characters and leaves empty positions out.
    if (translated_.KeepLiterals)
        return text();
    const QString shown = displayText();
    const QChar blank = translated_.QtMask.back();
    QString typed;
    for (qsizetype i = 0; i < shown.size() && size_t(i) < translated_.Literal.size(); ++i)
        if (!translated_.Literal[size_t(i)] && shown.at(i) != blank)
            typed += shown.at(i);
    return typed;
}

} // namespace tamsel::workbench

#include "workbench/maskedit.h"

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

// The first separator of a numeric date layout such as "dd.MM.yyyy".
QChar SeparatorOf(const QString& format) {
    for (QChar c : format)
        if (c != u'd' && c != u'M' && c != u'y')
            return c;
    return u'.';
}

} // namespace

TEditMask TranslateEditMask(const QString& mask, QChar dateSeparator) {
    TEditMask out;
    if (mask.isEmpty())
        return out;
    QString qt;
    QChar blank = u'_';
    auto addLiteral = [&](QChar c) {
        if (IsQtMaskMeta(c))
            qt += u'\\';
        qt += c;
        out.Literal.push_back(true);
    };
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u';')
            break;
        if (c == u'\\') {
            if (++i < mask.size())
                addLiteral(mask.at(i));
            continue;
        }
        if (c == u'<' && i + 1 < mask.size() && mask.at(i + 1) == u'>') {
            qt += u'!';
            ++i;
            continue;
        }
        if (c == u'>' || c == u'<') {
            qt += c;
            continue;
        }
        if (c == u'!')
            continue;
        if (const QChar code = QtInputCode(c); !code.isNull()) {
            qt += code;
            out.Literal.push_back(false);
            continue;
        }
        if (c == u'/')
            addLiteral(dateSeparator);
        else if (c == u'_')
            addLiteral(u' ');
        else
            addLiteral(c);
    }
    // The fields after the mask: the keep-literals switch, then the blank.
    const QStringList fields = mask.mid(i + 1).split(u';');
    if (i < mask.size()) {
        out.KeepLiterals = !fields.value(0).startsWith(u'0');
        if (!fields.value(1).isEmpty())
            blank = fields.value(1).at(0);
    }
    if (out.Literal.empty())
        return TEditMask();
    out.QtMask = qt + u';' + blank;
    return out;
}

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {}

void TMaskEdit::SetEditMask(const QString& mask) {
    editMask_ = mask;
    translated_ = TranslateEditMask(mask, SeparatorOf(engine::rtl::dateFormat()));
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

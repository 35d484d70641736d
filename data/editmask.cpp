/*
 * Reads an edit mask in one left-to-right pass into input, fixed and case items, then reads the
 * optional keep-literals and blank fields after the first ';'. The dateSeparator argument, which
 * DateSeparatorOf can supply, is what each '/' becomes.
 */
#include "data/editmask.h"

#include <QStringList>

namespace tamsel::data {

TParsedEditMask ReadEditMask(const QString& mask, QChar dateSeparator) {
    static const QString inputCodes = QStringLiteral("LlAaCc09#");
    TParsedEditMask out;
    auto add = [&](TEditMaskItem::Kind kind, QChar c) { out.Items.push_back({kind, c}); };
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        // The first unescaped ';' ends the mask; i is left on it so the fields after it are read
        // below.
        if (c == u';')
            break;
        if (c == u'\\') {
            // A backslash at the very end of the mask has nothing to fix and adds no item.
            if (++i < mask.size())
                add(TEditMaskItem::Fixed, mask.at(i));
            continue;
        }
        // "<>" is checked before a single '<' so it becomes one no-conversion item instead of a
        // lower-case and an upper-case item.
        if (c == u'<' && i + 1 < mask.size() && mask.at(i + 1) == u'>') {
            add(TEditMaskItem::Case, u'!');
            ++i;
            continue;
        }
        if (c == u'>' || c == u'<') {
            add(TEditMaskItem::Case, c);
            continue;
        }
        if (c == u'!')
            continue;
        if (inputCodes.contains(c))
            add(TEditMaskItem::Input, c);
        else if (c == u'/')
            add(TEditMaskItem::Fixed, dateSeparator);
        else if (c == u'_')
            add(TEditMaskItem::Fixed, u' ');
        else
            add(TEditMaskItem::Fixed, c);
    }
    // The fields after the mask: the keep-literals switch, then the blank.
    if (i < mask.size()) {
        const QStringList fields = mask.mid(i + 1).split(u';');
        // Only a first field starting with "0" turns literals off, so "00-00;0;*" gives
        // KeepLiterals false and Blank '*'. A missing or empty blank field keeps '_'.
        out.KeepLiterals = !fields.value(0).startsWith(u'0');
        if (!fields.value(1).isEmpty())
            out.Blank = fields.value(1).at(0);
    }
    return out;
}

QChar DateSeparatorOf(const QString& dateFormat) {
    // Answers the first character that is not d, M or y, so "dd/MM/yyyy" gives '/'. A layout made
    // only of those letters, or an empty one, gives '.'.
    for (QChar c : dateFormat)
        if (c != u'd' && c != u'M' && c != u'y')
            return c;
    return u'.';
}

} // namespace tamsel::data

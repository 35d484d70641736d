// The fixed words and built-in scales of the number speller.
//
// A scale row is what one row of the MX_STR table holds: the scale's code
// and caption, the three forms of the unit word (for 1, for 2-4, for 5 and
// more), its gender-and-spell letters, and for money the same for the
// subunit. The speller is loaded from such rows; whoever reads MX_STR
// builds them, so the speller itself knows nothing of SQL objects.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace tamsel::reports {

struct TSpellerScaleRow {
    QString Code;
    QString Descr;
    QString OName1, OName2, OName3;
    QString OPol;
    QString DName1, DName2, DName3;   // money rows only
    QString DPol;                     // money rows only
};

// Column names of MX_STR, matched ignoring letter case; missing columns read
// as empty texts and every value is trimmed.
TSpellerScaleRow ScaleRowFromRecord(const QVariantMap& columns);

// The 52 number words: 0 "Ноль", 1-3 one (m, f, n), 4-5 two (m/n, f),
// 6-12 three..nine, 13-22 ten..nineteen, 23-30 tens, 31-39 hundreds,
// 40-42 thousand, 43-45 million, 46-48 billion, 49-51 trillion.
const QStringList& SpellerNumberWords();

// Scales the speller starts with before any load.
const QList<TSpellerScaleRow>& BuiltInMoneyScales();
const QList<TSpellerScaleRow>& BuiltInIntScales();

} // namespace tamsel::reports

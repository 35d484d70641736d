/*
 * Turns numbers and money amounts into text using scales, each a list of texts: a code, a caption,
 * three word forms and a gender/spell code for the whole part and, for money, the same for the
 * fractional part. Number words come from a separate table indexed by position. The constructor
 * loads the built-in scales and LoadScales replaces them; selecting a scale by index, name or
 * currency code sets the current index and the gender and spell flags read from its code fields.
 * SpellMoney and SpellInteger then spell three-digit groups, or print grouped digits, and apply
 * the letter case. The report-facing functions select a scale before spelling, and that choice
 * stays in the speller.
 */
#include "reports/speller.h"

#include "platform/report/repformat.h"

#include <stdexcept>

namespace tamsel::reports {

namespace {

// Positions inside a scale's list of texts.
enum ScaleEntry { kCode = 0, kDescr = 1, kOName1 = 2, kOName3 = 4, kOPol = 5, kDName1 = 6, kDPol = 9 };

// Groups of the number words: the forms of thousand, million, billion, trillion.
constexpr int kThousandWords = 40;
// Each group word has three forms, so group g starts at 40 + (g - 1) * 3: the thousand words at
// 40, then 43, 46 and 49.
constexpr int kGroupWordsStep = 3;
// Four groups above the units cover every amount: an int64 count of ten-thousandths has at most 15
// digits of whole units.
constexpr int kHighestGroup = 4;

// The message is carried as UTF-8 in a std::runtime_error.
[[noreturn]] void fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// Returns a null QChar past the end, so a one-letter code such as "M" gives a gender but no spell
// flag.
QChar letterAt(const QString& text, int index) {
    return index < text.size() ? text.at(index) : QChar();
}

// An out-of-range index gives an empty string, which joinWords then drops.
QString entryAt(const QStringList& scale, int index) {
    return index >= 0 && index < scale.size() ? scale.at(index) : QString();
}

// The order of these texts must follow ScaleEntry; every entry is trimmed.
QStringList moneyScaleTexts(const TSpellerScaleRow& r) {
    return {r.Code.trimmed(),   r.Descr.trimmed(),  r.OName1.trimmed(), r.OName2.trimmed(),
            r.OName3.trimmed(), r.OPol.trimmed(),   r.DName1.trimmed(), r.DName2.trimmed(),
            r.DName3.trimmed(), r.DPol.trimmed()};
}

QStringList intScaleTexts(const TSpellerScaleRow& r) {
    return {r.Code.trimmed(),   r.Descr.trimmed(), r.OName1.trimmed(),
            r.OName2.trimmed(), r.OName3.trimmed(), r.OPol.trimmed()};
}

// Returns the first match, or -1 when there is none; the select methods ignore -1, so an unknown
// name keeps the current scale.
int indexOfIgnoringCase(const QStringList& list, const QString& text) {
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Empty parts are skipped, so a missing word never leaves a double space.
QString joinWords(const QStringList& parts) {
    QStringList kept;
    for (const QString& p : parts)
        if (!p.isEmpty())
            kept << p;
    return kept.join(QLatin1Char(' '));
}

} // namespace

// ---------------------------------------------------------------------------
// Letter case over code page 1251

TLetterCase LetterCaseFromLetter(QChar letter) {
    // Any letter other than U, L or S means capital; LetterCaseLetter gives these letters back.
    switch (letter.unicode()) {
    case 'U': return TLetterCase::lcUpper;
    case 'L': return TLetterCase::lcLower;
    case 'S': return TLetterCase::lcSentence;
    default: return TLetterCase::lcCapital;
    }
}

QChar LetterCaseLetter(TLetterCase letterCase) {
    switch (letterCase) {
    case TLetterCase::lcUpper: return QLatin1Char('U');
    case TLetterCase::lcLower: return QLatin1Char('L');
    case TLetterCase::lcSentence: return QLatin1Char('S');
    case TLetterCase::lcCapital: break;
    }
    return QLatin1Char('C');
}

// Covers only ASCII and the basic Cyrillic alphabet plus ё: in both, upper and lower case lie 32
// code points apart. Every other character is returned unchanged.
static QChar upper1251(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return QChar(char16_t(u - 32));
    if (u >= u'а' && u <= u'я') return QChar(char16_t(u - 32));
    if (u == u'ё') return QChar(u'Ё');
    return c;
}

static QChar lower1251(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return QChar(char16_t(u + 32));
    if (u >= u'А' && u <= u'Я') return QChar(char16_t(u + 32));
    if (u == u'Ё') return QChar(u'ё');
    return c;
}

QString UpperCase1251(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = upper1251(c);
    return out;
}

QString LowerCase1251(const QString& text) {
    QString out = text;
    for (QChar& c : out) c = lower1251(c);
    return out;
}

QString ApplyLetterCase(const QString& text, TLetterCase letterCase) {
    switch (letterCase) {
    case TLetterCase::lcUpper:
        return UpperCase1251(text);
    case TLetterCase::lcLower:
        return LowerCase1251(text);
    case TLetterCase::lcSentence: {
        QString out = LowerCase1251(text);
        // Only the first character is raised, so a text that starts with a blank stays all lower
        // case.
        if (!out.isEmpty()) out[0] = upper1251(out.at(0));
        return out;
    }
    case TLetterCase::lcCapital:
        break;
    }
    // Capital: every word starts upper case, a word starting after a blank or
    // one of the punctuation marks below.
    static const QString breaks = QStringLiteral(" !,-.:;?");
    // Each character is raised if the one before it was a break, otherwise lowered, e.g.
    // "иван-петров" becomes "Иван-Петров".
    QString out = text;
    bool startOfWord = true;
    for (QChar& c : out) {
        c = startOfWord ? upper1251(c) : lower1251(c);
        startOfWord = breaks.contains(c);
    }
    return out;
}

// ---------------------------------------------------------------------------
// Scales

TFormatSpeller::TFormatSpeller() : Thousands(report::RepFormatSettings().ThousandSeparator) {
    // The group separator used for digits comes from the report format settings at construction.
    Numbers = SpellerNumberWords();
    for (const TSpellerScaleRow& r : BuiltInMoneyScales()) {
        MoneyScales << moneyScaleTexts(r);
        MoneyNameList << r.Code;
        MoneyCaptionList << r.Descr;
    }
    for (const TSpellerScaleRow& r : BuiltInIntScales()) {
        IntScales << intScaleTexts(r);
        IntNameList << r.Code;
        IntCaptionList << r.Descr;
    }
    // Each last index is -1 when its list is empty.
    MoneyLastR = int(MoneyScales.size()) - 1;
    IntLastR = int(IntScales.size()) - 1;
    SelectMoneyScaleByIndex(0);
    SelectIntScaleByIndex(0);
    LetterCase = TLetterCase::lcSentence;
}

void TFormatSpeller::LoadScales(const QList<TSpellerScaleRow>& moneyRows,
                                const QList<TSpellerScaleRow>& intRows) {
    MoneyScales.clear();
    IntScales.clear();
    MoneyNameList.clear();
    MoneyCaptionList.clear();
    IntNameList.clear();
    IntCaptionList.clear();
    ValutaCodeList.clear();
    // The currency tables are emptied and not refilled here, so SelectScaleByValuta fails until
    // they are filled again.
    ValutaManeyList.clear();
    ValutaKind.clear();
    // Reset to -1 so that, when the new lists are empty, the selections below do nothing and
    // spelling fails with "not loaded" rather than using an old index.
    CurrentMoney = CurrentInt = -1;
    MoneySex = CentSex = IntSex = QChar();
    MoneySpell = CentSpell = IntSpell = false;

    Numbers = SpellerNumberWords();
    IntLastR = int(intRows.size()) - 1;
    MoneyLastR = int(moneyRows.size()) - 1;
    for (const TSpellerScaleRow& r : moneyRows) {
        const QStringList texts = moneyScaleTexts(r);
        MoneyScales << texts;
        MoneyNameList << texts.at(kCode);
        MoneyCaptionList << texts.at(kDescr);
    }
    for (const TSpellerScaleRow& r : intRows) {
        const QStringList texts = intScaleTexts(r);
        IntScales << texts;
        IntNameList << texts.at(kCode);
        IntCaptionList << texts.at(kDescr);
    }
    SelectMoneyScaleByIndex(0);
    SelectIntScaleByIndex(0);
    LetterCase = TLetterCase::lcSentence;
}

const QStringList& TFormatSpeller::ssMoney() const {
    static const QStringList none;
    // An empty list when no scale is selected.
    return CurrentMoney >= 0 ? MoneyScales.at(CurrentMoney) : none;
}

const QStringList& TFormatSpeller::ssInt() const {
    static const QStringList none;
    return CurrentInt >= 0 ? IntScales.at(CurrentInt) : none;
}

void TFormatSpeller::SelectMoneyScaleByIndex(int index) {
    // An out-of-range index keeps the previous scale and flags.
    if (index < 0 || index >= MoneyScales.size()) return;
    CurrentMoney = index;
    const QStringList& scale = MoneyScales.at(index);
    const QString opol = scale.at(kOPol), dpol = scale.at(kDPol);
    // The code's first letter is the gender and a second letter 'S' means spelling in words, e.g.
    // "MS" gives M, spelled, and "F" gives F, digits.
    MoneySex = letterAt(opol, 0);
    MoneySpell = letterAt(opol, 1) == QLatin1Char('S');
    CentSex = letterAt(dpol, 0);
    CentSpell = letterAt(dpol, 1) == QLatin1Char('S');
}

void TFormatSpeller::SelectIntScaleByIndex(int index) {
    if (index < 0 || index >= IntScales.size()) return;
    CurrentInt = index;
    const QString opol = IntScales.at(index).at(kOPol);
    IntSex = letterAt(opol, 0);
    IntSpell = letterAt(opol, 1) == QLatin1Char('S');
}

void TFormatSpeller::SelectMoneyScale(const QString& name) {
    SelectMoneyScaleByIndex(indexOfIgnoringCase(MoneyNameList, name));
}

void TFormatSpeller::SelectIntScale(const QString& name) {
    SelectIntScaleByIndex(indexOfIgnoringCase(IntNameList, name));
}

void TFormatSpeller::SelectScaleByValuta(const QString& code) {
    const int i = indexOfIgnoringCase(ValutaCodeList, code.trimmed());
    // Throws for an unknown code, or when the code has no scale name at the same position.
    if (i < 0 || i >= ValutaManeyList.size())
        fail(QStringLiteral("Код валюты \"%1\" не найден в таблице валют").arg(code.trimmed()));
    bool isNumber = false;
    const int kind = i < ValutaKind.size() ? ValutaKind.at(i).trimmed().toInt(&isNumber) : 0;
    // Kind 1 chooses an integer scale; any other kind, including a non-numeric one, chooses a
    // money scale.
    if (isNumber && kind == 1)
        SelectIntScale(ValutaManeyList.at(i));
    else
        SelectMoneyScale(ValutaManeyList.at(i));
}

// ---------------------------------------------------------------------------
// Spelling

int TFormatSpeller::WordForm(qint64 n) {
    // The last two digits choose the form: 5 to 20 give 2, otherwise a last digit of 1 gives 0 and
    // 2 to 4 give 1, e.g. 21 gives 0, 104 gives 1, 112 gives 2.
    const qint64 t = (n < 0 ? -n : n) % 100;
    if (t >= 5 && t <= 20) return 2;
    switch (t % 10) {
    case 1: return 0;
    case 2: case 3: case 4: return 1;
    default: return 2;
    }
}

// Triad: [hundreds] (ten..twenty | [tens] [units]) [scale word]
QString TFormatSpeller::SpellTriad(int n, const QStringList* scale, QChar gender, int offset,
                                   int* formOut) const {
    // Traced: n = 215 takes Numbers[32] and Numbers[18] and keeps form 2; n = 42 with gender F
    // takes Numbers[25] and Numbers[5] with form 1.
    QStringList words;
    int form = 2;
    if (n == 0) {
        words << Numbers.at(0);
    } else {
        const int h = n / 100, d = n % 100;
        if (h > 0) words << Numbers.at(30 + h);
        if (d >= 10 && d <= 20) {
            words << Numbers.at(d + 3);
        } else {
            const int t = d / 10, u = d % 10;
            if (t >= 2) words << Numbers.at(t + 21);
            if (u == 1) {
                words << Numbers.at(gender == QLatin1Char('M') ? 1
                                    : gender == QLatin1Char('F') ? 2 : 3);
                form = 0;
            } else if (u == 2) {
                words << Numbers.at(gender == QLatin1Char('F') ? 5 : 4);
                form = 1;
            } else if (u == 3 || u == 4) {
                words << Numbers.at(u + 3);
                form = 1;
            } else if (u >= 5) {
                words << Numbers.at(u + 3);
            }
        }
    }
    // The scale word is offset + form, e.g. OName1 for form 0; zero uses form 2.
    if (scale && offset + form < scale->size())
        words << scale->at(offset + form);
    if (formOut) *formOut = form;
    return joinWords(words);
}

// Spells a non-zero unsigned digit string group by group, lowest group first,
// each group's text going in front of what is already there.
QString TFormatSpeller::SpellGroups(const QString& digits, const QStringList& scale,
                                    QChar gender) const {
    QStringList groups;
    int g = 0;
    // Walks from the right in steps of three; the leftmost group may be shorter.
    for (qsizetype end = digits.size(); end > 0; end -= 3, ++g) {
        const qsizetype start = end > 3 ? end - 3 : 0;
        const int v = digits.mid(start, end - start).toInt();
        QString text;
        // A zero group above the units gives empty text that joinWords drops, e.g. "1000000" gives
        // only the million word and the units group's OName3.
        if (v != 0) {
            if (g == 0)
                text = SpellTriad(v, &scale, gender, kOName1);
            else if (g <= kHighestGroup)
                text = SpellTriad(v, &Numbers, g == 1 ? QLatin1Char('F') : QLatin1Char('M'),
                                  kThousandWords + (g - 1) * kGroupWordsStep);
        } else if (g == 0) {
            text = entryAt(scale, kOName3);
        }
        groups.prepend(text);
    }
    return joinWords(groups);
}

// The separator goes before each digit that starts a group of three, e.g. "1234567" becomes "1 234
// 567" when Thousands is a space.
QString TFormatSpeller::GroupDigits(const QString& digits) const {
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += Thousands;
        out += digits.at(i);
    }
    return out;
}

QString TFormatSpeller::SpellMoney(TCurrency amount) const {
    // TCurrency is read as a count of ten-thousandths.
    const qint64 tenThousandths = amount.TenThousandths();
    if (CurrentMoney < 0)
        fail(QStringLiteral("Не загружены денежные шкалы прописи (таблица MX_STR)"));
    const QStringList& scale = MoneyScales.at(CurrentMoney);

    // Two decimals, rounded half away from zero; a sum that rounds to zero
    // has no sign.
    const bool negative = tenThousandths < 0;
    // Negated through unsigned arithmetic so the most negative int64 does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(tenThousandths)
                                       : quint64(tenThousandths);
    quint64 units = magnitude / 10000;
    // Half away from zero: 12.3450 gives 12 and 35, 12.9950 gives 100 cents, which the next line
    // carries to 13 and 0, and -0.0040 gives 0 and 0 with no minus.
    quint64 cents = (magnitude % 10000 + 50) / 100;
    if (cents == 100) { ++units; cents = 0; }
    const bool minus = negative && (units != 0 || cents != 0);
    const QString digits = QString::number(units);

    // Cents are spelled when CentSpell is set; otherwise two digits such as "05" and the
    // fractional word form.
    const QString centsText =
        CentSpell ? SpellTriad(int(cents), &scale, CentSex, kDName1)
                  : joinWords({QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0')),
                               entryAt(scale, kDName1 + WordForm(qint64(cents)))});

    QString text;
    if (!MoneySpell) {
        const QString number = (minus ? QStringLiteral("-") : QString()) + GroupDigits(digits);
        // The form follows the whole part, e.g. 1021 gives form 0.
        text = joinWords({number, entryAt(scale, kOName1 + WordForm(qint64(units % 1000))),
                          centsText});
    } else {
        // Zero units spell as the zero word with OName3, since SpellTriad keeps form 2 for zero.
        const QString words = units == 0 ? SpellTriad(0, &scale, MoneySex, kOName1)
                                         : SpellGroups(digits, scale, MoneySex);
        // The minus word goes through the letter case with the rest of the text.
        text = joinWords({minus ? QStringLiteral("Минус") : QString(), words, centsText});
    }
    return ApplyLetterCase(text, LetterCase);
}

QString TFormatSpeller::SpellInteger(qint32 value) const {
    if (CurrentInt < 0)
        fail(QStringLiteral("Не загружены шкалы прописи целых чисел (таблица MX_STR)"));
    const QStringList& scale = IntScales.at(CurrentInt);
    const bool minus = value < 0;
    // Negated in 64 bits so the most negative qint32 does not overflow.
    const quint64 magnitude = minus ? quint64(-qint64(value)) : quint64(value);
    const QString digits = QString::number(magnitude);

    QString text;
    if (!IntSpell) {
        const QString number = (minus ? QStringLiteral("-") : QString()) + GroupDigits(digits);
        text = joinWords({number, entryAt(scale, kOName1 + WordForm(qint64(magnitude % 1000)))});
    } else {
        const QString words = magnitude == 0 ? SpellTriad(0, &scale, IntSex, kOName1)
                                             : SpellGroups(digits, scale, IntSex);
        text = joinWords({minus ? QStringLiteral("Минус") : QString(), words});
    }
    return ApplyLetterCase(text, LetterCase);
}

// ---------------------------------------------------------------------------
// Report-facing entries

static TFormatSpeller& requireSpeller(TFormatSpeller* speller) {
    // A null speller means no scales are loaded; the message asks the user to log in.
    if (!speller)
        fail(QStringLiteral("Шкалы прописи не загружены: выполните вход в систему"));
    return *speller;
}

QString SpellIntegerByScale(TFormatSpeller* speller, qint32 value, const QString& scaleName) {
    TFormatSpeller& s = requireSpeller(speller);
    // The selection stays after the call, and an unknown name keeps the previous scale.
    s.SelectIntScale(scaleName.trimmed());
    return s.SpellInteger(value);
}

QString SpellMoneyByScale(TFormatSpeller* speller, const QString& scaleName, TCurrency amount) {
    TFormatSpeller& s = requireSpeller(speller);
    s.SelectMoneyScale(scaleName.trimmed());
    return s.SpellMoney(amount);
}

QString SpellMoneyByCurrencyCode(TFormatSpeller* speller, const QString& code, TCurrency amount) {
    TFormatSpeller& s = requireSpeller(speller);
    s.SelectScaleByValuta(code.trimmed());
    return s.SpellMoney(amount);
}

} // namespace tamsel::reports

// Numbers and money amounts in Russian words.
//
// A speller holds a list of money scales and a list of integer scales (each
// the texts of one MX_STR row, see spellerscales.h) and one current scale of
// each kind. A scale's gender letter (M, F, anything else neuter) picks the
// forms of "one" and "two"; its spell letter (S) chooses words or digits.
// Numbers are spelled by groups of three digits from the right: the lowest
// group takes the scale's unit word, the others the words for thousand
// (feminine), million, billion and trillion (masculine). The current scales
// and the letter case stay selected between calls: the speller is shared by
// every report, so a selection made by one call is seen by the next.
#pragma once

#include "reports/spellercurrency.h"
#include "reports/spellerscales.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tamsel::reports {

enum class TLetterCase { lcCapital, lcUpper, lcLower, lcSentence };

// The stored letters "C", "U", "L", "S"; any other letter reads as lcCapital.
TLetterCase LetterCaseFromLetter(QChar letter);
QChar LetterCaseLetter(TLetterCase letterCase);

// Case conversion limited to the letters of code page 1251: Latin a-z,
// Cyrillic а-я and ё; every other character is left as it is.
QString UpperCase1251(const QString& text);
QString LowerCase1251(const QString& text);
QString ApplyLetterCase(const QString& text, TLetterCase letterCase);

class TFormatSpeller {
public:
    // Starts with the built-in scales, money and integer scale 0 current,
    // letter case "S".
    TFormatSpeller();

    // Replaces every scale by the given rows (trimmed); the first row of each
    // kind becomes current and the letter case returns to "S". A kind with no
    // rows leaves no current scale of that kind.
    void LoadScales(const QList<TSpellerScaleRow>& moneyRows,
                    const QList<TSpellerScaleRow>& intRows);

    // Unknown names and out-of-range indexes leave the current scale as it is.
    void SelectMoneyScale(const QString& name);
    void SelectIntScale(const QString& name);
    void SelectMoneyScaleByIndex(int index);
    void SelectIntScaleByIndex(int index);
    // Looks the trimmed code up in the currency table; throws when absent.
    void SelectScaleByValuta(const QString& code);

    // The amount in words with the current money scale; throws when no
    // money scale is loaded.
    QString SpellMoney(TCurrency amount) const;
    // A real amount, first made a currency value (TCurrency::FromReal).
    QString SpellMoney(long double amount) const { return SpellMoney(TCurrency::FromReal(amount)); }
    // Throws when no integer scale is loaded.
    QString SpellInteger(qint32 value) const;

    // 0, 1 or 2: the form of a counted word for n (for 1, 2-4, 5 and more).
    static int WordForm(qint64 n);
    // Words for n in 0..999, followed by entry offset + form of the scale when
    // it has one; form receives that form.
    QString SpellTriad(int n, const QStringList* scale, QChar gender, int offset,
                       int* form = nullptr) const;

    const QStringList& ssMoney() const;
    const QStringList& ssInt() const;
    const QStringList& ssNumbers() const { return Numbers; }
    const QStringList& MoneyNames() const { return MoneyNameList; }
    const QStringList& MoneyCaptions() const { return MoneyCaptionList; }
    const QStringList& IntNames() const { return IntNameList; }
    const QStringList& IntCaptions() const { return IntCaptionList; }
    const QStringList& ValutaCode() const { return ValutaCodeList; }
    const QStringList& ValutaManey() const { return ValutaManeyList; }

    QChar StrMoneySex() const { return MoneySex; }
    bool StrMoneySpell() const { return MoneySpell; }
    QChar StrCentSex() const { return CentSex; }
    bool StrCentSpell() const { return CentSpell; }
    QChar StrIntSex() const { return IntSex; }
    bool StrIntSpell() const { return IntSpell; }
    TLetterCase StrLetterCase() const { return LetterCase; }
    void SetStrLetterCase(TLetterCase letterCase) { LetterCase = letterCase; }
    int StrInt_LastR() const { return IntLastR; }
    int StrMoney_LastR() const { return MoneyLastR; }

    // Separator of thousands for amounts written in digits; the reports' own
    // by default, so that amounts read the same on every machine.
    QString ThousandSeparator() const { return Thousands; }
    void SetThousandSeparator(const QString& separator) { Thousands = separator; }

private:
    QString SpellGroups(const QString& digits, const QStringList& scale, QChar gender) const;
    QString GroupDigits(const QString& digits) const;

    QStringList Numbers;
    QList<QStringList> MoneyScales;
    QList<QStringList> IntScales;
    int CurrentMoney = -1;
    int CurrentInt = -1;
    QStringList MoneyNameList, MoneyCaptionList, IntNameList, IntCaptionList;
    QStringList ValutaCodeList, ValutaManeyList, ValutaKind;
    QChar MoneySex, CentSex, IntSex;
    bool MoneySpell = false, CentSpell = false, IntSpell = false;
    TLetterCase LetterCase = TLetterCase::lcSentence;
    int IntLastR = -1, MoneyLastR = -1;
    QString Thousands;
};

// The report-facing entries: trim the scale name or currency code, select,
// spell. A null speller (nobody has logged in yet) is an error.
QString SpellIntegerByScale(TFormatSpeller* speller, qint32 value, const QString& scaleName);
QString SpellMoneyByScale(TFormatSpeller* speller, const QString& scaleName, TCurrency amount);
QString SpellMoneyByCurrencyCode(TFormatSpeller* speller, const QString& code, TCurrency amount);

} // namespace tamsel::reports

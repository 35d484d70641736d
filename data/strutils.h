// Text and value routines shared by the whole program.
//
// Positions count from 1, as the script language counts them; 0 means "not
// found". Comparing "ignoring case" compares the upper-case forms of the
// texts. Several routines are also script functions of the SYSTEM library,
// which passes its arguments straight through, so their behaviour at the
// edges (negative counts, empty texts) is part of the script contract.
#pragma once

#include <QColor>
#include <QString>
#include <QVariant>

namespace tamsel::data {

// Every occurrence of Sub in S replaced by SRep, left to right; the search
// resumes after each inserted SRep, so SRep is never searched again.
QString StrTran(const QString& S, const QString& Sub, const QString& SRep, bool CaseSensitive);
// StrTran ignoring case; S unchanged when Old equals New exactly.
QString StrTranNoCase(const QString& S, const QString& Old, const QString& New);
// Each character of Text found in TableChars (first position p) becomes
// TableReplace[p]; characters not found, or found beyond the end of
// TableReplace, stay. The length never changes.
QString ChrTran(const QString& Text, const QString& TableChars, const QString& TableReplace);

// The first n characters; S itself when n is negative or S is shorter.
QString Left(const QString& S, int n);
// The last n characters; empty for n <= 0, S itself when S is shorter.
QString Right(const QString& S, int n);
// count characters from the 1-based index, clipped at both ends.
QString SubStr(const QString& S, int index, int count);
int Len(const QString& S);
QString Upper(const QString& S);
// Leading blanks and control characters removed.
QString LTrim(const QString& S);
// S repeated n times; empty for n <= 0.
QString Replicate(const QString& S, int n);
QString Spaces(int n);

// Position of Sub in S ignoring case; 0 when absent or Sub is empty.
int PosNoCase(const QString& Sub, const QString& S);
// PosNoCase in S from position From on, counted from the start of S.
int PosNoCaseFrom(const QString& Sub, const QString& S, int From);

// Replaces Word (ignoring case) by NewText where the match is not followed by
// a Latin letter or a digit; a match that is part of a longer word comes out
// upper-cased.
QString ReplaceWholeWord(const QString& Text, const QString& Word, const QString& NewText);
// Text := ReplaceWholeWord(Text, "#" + Name, Value): the "#NAME" SQL macros.
void ReplaceMacroText(QString& Text, const QString& Name, const QString& Value);

// True for a plain SQL name: a Latin letter or "_", then Latin letters,
// digits and "_"; with qualified, also such a name after a schema name and
// a dot. Names that pass can be put into a statement's text as they are.
bool IsSqlIdentifier(const QString& name, bool qualified = false);

// value rounded to digits decimals, halves to even; negative digits round to
// an integer. A zero result is +0.
double RoundV(double value, int digits);

// The text split at its first "=": the part before (which false) or after.
QString NameValuePart(const QString& text, bool which);
QString DefaultIfBlank(const QString& text, const QString& def);
int TextToIntDef(const QString& text, int def);
QString BoolToText(bool b);
// "TRUE" / "FALSE" in any case with surrounding blanks; anything else def.
bool TextToBoolDef(const QString& text, bool def);
bool IntToBool(int i);
bool IntAsBool(int i);
int BoolToInt(bool b);
int BoolAsInt(bool b);

// Null (or an invalid variant) gives 0; otherwise the variant's integer
// conversion, 0 when it fails. A text that is no integer reads as a real
// the way StrToFloat reads it, rounded halves to even.
int VToInt(const QVariant& v);
// Null gives the empty text; otherwise the variant's text conversion. A
// real is written in general format with 15 significant digits and the
// system's decimal separator (StrExt(x, ffGeneral, 15, 0): "1000000",
// "0.3", "0.0001", "1E20"); integers as they are.
QString VToStr(const QVariant& v);
QString VToIntStr(const QVariant& v);

// Colour values as the settings files and scripts know them: $00BBGGRR,
// red in the low byte.
using TColor = quint32;
// The colour of a name of the settings files (trimmed, any case); a name
// not in the table gives white.
TColor ColorByName(const QString& name);
QColor ColorFromTColor(TColor c);

// The machine's name; "!!!NOT FOUND!!!" when the system gives none.
QString ReadComputerName();

} // namespace tamsel::data

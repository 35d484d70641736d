/*
 * Holds one process-wide conversion state, made up of two alphabets and two switches, together
 * with the current password hook. The hooks check the switches on every call and map characters
 * with ChrTran between the alphabets, so a change made by SetTextConversion applies to the very
 * next call.
 */
#include "data/textconvert.h"

#include "data/secretbox.h"

#include "data/strutils.h"

namespace tamsel::data {

namespace {

struct ConversionState {
    QString from; // database alphabet
    QString to;   // program alphabet
    bool data = false;
    bool langIni = false;
};

// A function-local static, built on first use.
ConversionState& state() {
    static ConversionState s;
    return s;
}

TPasswordHook& passwordHookSlot() {
    static TPasswordHook hook = &PlainPassword;
    return hook;
}

} // namespace

// Each character found in the program alphabet becomes the character at the same position in the
// database alphabet; characters found in neither, or lying past the end of the shorter alphabet,
// stay.
QString ConvertToDatabase(const QString& text) { return ChrTran(text, state().to, state().from); }

QString ConvertFromDatabase(const QString& text) { return ChrTran(text, state().from, state().to); }

QString ToDatabaseAsIs(const QString& text) { return text; }

QString FromDatabaseAsIs(const QString& text) { return text; }

QString ToDatabaseText(const QString& text) { return state().data ? ConvertToDatabase(text) : text; }

QString FromDatabaseText(const QString& text) { return state().data ? ConvertFromDatabase(text) : text; }

// Language texts use the database-to-program direction, but switched by langIni, not by data.
QString LanguageText(const QString& text) { return state().langIni ? ConvertFromDatabase(text) : text; }

void SetTextConversion(const QString& convertFrom, const QString& convertTo, bool convertData,
                       bool convertLangIni) {
    ConversionState& s = state();
    s.from = convertFrom;
    s.to = convertTo;
    s.data = convertData;
    s.langIni = convertLangIni;
}

void ResetTextConversion() { state() = ConversionState(); }

QString PlainPassword(const QString& password, const QString&, bool) { return password; }

QString CipheredPassword(const QString& password, const QString&, bool direction) {
    return direction ? DecipherDbPassword(password) : EncipherDbPassword(password);
}

TPasswordHook PasswordHook() { return passwordHookSlot(); }

// A null hook falls back to PlainPassword, so PasswordHook never returns null.
void SetPasswordHook(TPasswordHook hook) { passwordHookSlot() = hook ? hook : &PlainPassword; }

} // namespace tamsel::data

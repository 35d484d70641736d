// Text conversion between the program and the database, and the password hook.
//
// Two alphabets of equal meaning, matched character by character, describe
// how the database spells text (MainConvertFrom) and how the program spells
// it (MainConvertTo). The hooks below are what the rest of the program calls;
// they are the identity until the local settings switch conversion on, and
// again after a failed read of the settings.
//
//   ToDatabaseText    SQL texts run directly, filter and locate texts
//   FromDatabaseText  script texts, tree names, values read back
//   LanguageText      captions and button texts of the language file
#pragma once

#include <QString>

namespace tamsel::data {

// The hook implementations.
QString ConvertToDatabase(const QString& text);   // program alphabet -> database alphabet
QString ConvertFromDatabase(const QString& text); // database alphabet -> program alphabet
QString ToDatabaseAsIs(const QString& text);
QString FromDatabaseAsIs(const QString& text);

// The hooks.
QString ToDatabaseText(const QString& text);
QString FromDatabaseText(const QString& text);
QString LanguageText(const QString& text);

// Sets the alphabets and the two switches; ReadLocalSettings calls it, tests
// may call it directly. ResetTextConversion makes every hook the identity.
void SetTextConversion(const QString& convertFrom, const QString& convertTo, bool convertData,
                       bool convertLangIni);
void ResetTextConversion();

// Password hook: (password, user name, direction) -> password, chosen at every
// login from the connection's MxCipherPassword switch. PlainPassword returns
// the password unchanged; CipheredPassword deciphers a stored database password
// (direction true, as the login passes it) or enciphers one (direction false)
// with the key file the local settings name.
using TPasswordHook = QString (*)(const QString& password, const QString& userName, bool direction);
QString PlainPassword(const QString& password, const QString& userName, bool direction);
QString CipheredPassword(const QString& password, const QString& userName, bool direction);
TPasswordHook PasswordHook();
void SetPasswordHook(TPasswordHook hook);

} // namespace tamsel::data

// The text of SQL objects and its "#NAME" macros.
//
// An object keeps, besides the text it runs, a Template: the text as the
// caller last set it. Macro setters replace "#NAME" in the running text
// (the whole-word rule of ReplaceMacroText) outside its literals, quoted
// names and comments (read as the object's database reads them,
// sqllexer.h), and keep the template, so
// PrepareMacro can put the unreplaced text back for the next set of values.
// Macros are the documented way to put text into SQL; values belong in
// parameters.
#pragma once

#include <QString>

namespace tamsel::data {

// All of these need a live object ("invalid handle N" otherwise): a text
// set on a handle that holds nothing would be lost without a word.
void SetSQLText(int handle, const QString& text, bool keepTemplate);
QString GetSQLText(int handle);
int GetSQLTextType(int handle);
void PrepareMacro(int handle);
void SetSQLTextType(int handle, int textType);
void SetMacroInt(int handle, const QString& macroName, int value);
// The value as a quoted literal of the object's server: between single
// quotes, every single quote doubled, and a value holding a backslash in
// the form that reads the same under every setting of the server's session
// (on PostgreSQL E'...', its backslashes doubled; QuotedTextLiteral).
void SetMacroStr(int handle, const QString& macroName, const QString& value);
void SetMacroAsIs(int handle, const QString& macroName, const QString& value);

} // namespace tamsel::data

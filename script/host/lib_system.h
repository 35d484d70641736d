// The SYSTEM unit: registered into every compiled script before its own
// units. It brings the engine's standard, date/time, transform, string-list
// class and error libraries, then the host's own conversions, number and
// string functions, the login's values, timing and the application.
#pragma once

#include "script/host/libsupport.h"

#include <QString>

namespace tamsel::host {

void RegisterSystemUnit(TScriptEngine* engine);

quint16 DispatchSystem(TScriptEngine* engine, void* hostContext, TProcedure* proc, TVarList* params,
                       TScriptVariant* result);

// Value formatted by an edit mask ("mask;keep literals;blank character", read
// as the mask edit control reads it: data/editmask.h).
QString FormatMaskText(const QString& editMask, const QString& value);
// Pascal's Str(value:width:decimals).
QString StrFixed(double value, int width, int decimals);
// Formatting by format kind 0..4 (other kinds act as 0) with precision and
// digits, in the system's number settings (base::FormatFloat).
QString StrExt(double value, int format, int precision, int digits);
// A number written with the system's decimal separator, or with a point
// (base::ReadNumber: not where the locale groups with a point and the text's
// points stand where groups stand); any other text raises "'text' не
// является вещественным числом" (base::NotANumberMessage).
double StrToFloatChecked(const QString& text);
double VariantToDateTime(const QVariant& v);
double VariantToFloat(const QVariant& v);
// Leading (RTrim: trailing) blanks and control characters removed.
QString TrimLeftControls(const QString& s);
QString TrimRightControls(const QString& s);
int RandomBelow(int range);
void SeedRandom();

// What AppExit calls: the main window installs its quiet close; without one
// the application is asked to quit.
extern std::function<void(bool quiet)> AppExitHook;

} // namespace tamsel::host

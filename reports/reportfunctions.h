// The program's report functions: check marks and text frames, the login
// values, the loaded report's id and name, macro replacement, message
// boxes, the message window and running a procedure of the script loaded
// last (TMxFrFunctionLibrary); numbers and amounts in words through the
// number speller (TMxFrFunPropisLib). Both are registered with the report
// engine when the report data module is created.
#pragma once

#include "platform/report/repfunctions.h"

namespace tamsel::reports {

class TMxFrFunctionLibrary : public report::TRepFunctionLibrary {
public:
    TMxFrFunctionLibrary();
    void DoFunction(int FNo, const QString& P1, const QString& P2, const QString& P3, QVariant& Val) override;
};

class TMxFrFunPropisLib : public report::TRepFunctionLibrary {
public:
    TMxFrFunPropisLib();
    void DoFunction(int FNo, const QString& P1, const QString& P2, const QString& P3, QVariant& Val) override;
};

// Registers TMxFrFunctionLibrary, then TMxFrFunPropisLib (once per process).
void RegisterReportFunctionLibraries();

// TEXTFRAME(height, width, corners) and TEXTTOLEN(text, length).
QString TextFrame(int height, int width, bool corners);
QString TextToLen(const QString& text, int length);

// The loaded report's id and name, for SYSREPID and SYSREPNAME.
int GetSysRepId();
QString GetSysRepName();

} // namespace tamsel::reports

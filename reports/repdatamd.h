// The report data module: created at start-up after the parameter dialog and
// destroyed in reverse order at exit.
//
// What the rest of the program uses of it: the number of the last numbered
// preview window (the logout sets it back to 0 after freeing the previews)
// and the number speller, whose scales every successful login reloads from
// the MX_STR table of the login connection.
#pragma once

#include "reports/speller.h"

#include <QStringList>
#include <functional>
#include <memory>

namespace tamsel::reports {

class TRepDataMd {
public:
    TRepDataMd();
    ~TRepDataMd();
    TRepDataMd(const TRepDataMd&) = delete;
    TRepDataMd& operator=(const TRepDataMd&) = delete;

    // The module created at start-up; null before and after.
    static TRepDataMd* Instance();

    // The number given to the last numbered preview window.
    int PreviewCounter = 0;

    // Frees and re-creates the speller, then loads its money scales from
    // "select * from MX_STR where isint=0" (SQL object "MX_SQLMoney") and its
    // integer scales from "... where isint=1" ("MX_SQLInt") on connection 0.
    // Both SQL objects are freed whatever happens; an exception (a missing
    // table, say) goes on to the caller and leaves the built-in scales.
    void LoadSpellerScales();

    // Runs the printer set-up dialog (see PrinterSetupDialog). A dialog that
    // fails (no printer to set up) shows the error box about the missing
    // default printer. With Store and the dialog confirmed, the chosen
    // printer becomes the program printer: ProgramPrinterIndex := its index,
    // then SelectProgramPrinter(true).
    void PrinterSetup(bool Store);

    // The speller reports use; never null while the module lives.
    TFormatSpeller* Speller() const { return speller_.get(); }

private:
    std::unique_ptr<TFormatSpeller> speller_;
    TRepDataMd* previous_ = nullptr;
};

// The printer set-up dialog over the installed printers: the chosen
// printer's index in that list, or -1 when the user cancelled; throws when
// the dialog cannot run. A seam, so tests answer it themselves.
using TPrinterSetupDialog = std::function<int(const QStringList& printers)>;
// Installs dialog and returns the previous one; an empty function restores
// the system's print dialog.
TPrinterSetupDialog SetPrinterSetupDialog(TPrinterSetupDialog dialog);

} // namespace tamsel::reports

// The program printer: which of the machine's printers reports print on.
//
// LocalSettings().ProgramPrinterIndex keeps the printer's index in the
// system's printer list across runs (-1: never chosen). SelectProgramPrinter
// checks it against the printers installed now and falls back to printer 0
// when it is unset or the printer has gone, telling the user. The printer
// list is a seam, so tests run with a list of their own.
#pragma once

#include <QString>
#include <QStringList>

namespace tamsel::reports {

class PrinterList {
public:
    virtual ~PrinterList() = default;
    // The installed printers, in the system's order.
    virtual QStringList printerNames() const = 0;
};

// The printers Qt knows on this machine (CUPS on Linux).
class SystemPrinterList : public PrinterList {
public:
    QStringList printerNames() const override;
};

PrinterList& CurrentPrinterList();
// Installs list (not owned) and returns the previous one; nullptr restores
// the system list.
PrinterList* SetPrinterList(PrinterList* list);

// The name of the printer selected last ("" when none is).
QString ProgramPrinterName();
void SetProgramPrinterName(const QString& name);

// Validates and selects the program printer; true when a printer was
// selected. With ShowMessages the fall-back and the missing printers are
// reported in message boxes.
bool SelectProgramPrinter(bool ShowMessages);

// Lets the settings reader select the printer at start-up.
void InstallProgramPrinterSelector();

} // namespace tamsel::reports

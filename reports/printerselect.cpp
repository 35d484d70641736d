/*
 * Keeps the program printer's name in a process-wide string and chooses it from the current
 * printer list, which is the system's list unless a test has installed another.
 * SelectProgramPrinter reconciles the stored ProgramPrinterIndex with that list, writes back 0
 * when it falls back, and is installed as the settings reader's selector.
 */
#include "reports/printerselect.h"

#include "data/localsettings.h"
#include "data/messagebox.h"

#include <QPrinterInfo>

namespace tamsel::reports {

namespace {

// Returns a reference to the pointer so that SetPrinterList can overwrite it; null means
// CurrentPrinterList uses the system list.
PrinterList*& installed() {
    static PrinterList* list = nullptr;
    return list;
}

QString& selectedName() {
    static QString name;
    return name;
}

// Carriage return, the line separator of the message texts below.
const QChar CR(13);

QString fallbackText(bool removed, const QString& printer) {
    const QString first = removed ? QStringLiteral("В был удален принтер по умолчанию для программы.")
                                  : QStringLiteral("В системе не был установлен принтер по умолчанию для программы.");
    return first + CR + QStringLiteral("Программа будет использовать принтер \"") + printer + QStringLiteral("\".") +
           CR + QStringLiteral("Для указания другого принтера по умолчанию  воспользуйтесь") + CR +
           QStringLiteral("пунктом \"Файл->Настройка принтера\" главного меню программы.");
}

} // namespace

QStringList SystemPrinterList::printerNames() const { return QPrinterInfo::availablePrinterNames(); }

PrinterList& CurrentPrinterList() {
    static SystemPrinterList system;
    return installed() ? *installed() : system;
}

PrinterList* SetPrinterList(PrinterList* list) {
    PrinterList* previous = installed();
    installed() = list;
    return previous;
}

QString ProgramPrinterName() { return selectedName(); }
void SetProgramPrinterName(const QString& name) { selectedName() = name; }

bool SelectProgramPrinter(bool ShowMessages) {
    const QStringList printers = CurrentPrinterList().printerNames();
    const int n = int(printers.size());
    int& index = tamsel::data::LocalSettings().ProgramPrinterIndex;
    if (index >= 0 && index < n) {
        selectedName() = printers.at(index);
        return true;
    }
    // With no printers at all, the name is cleared and the stored index is left as it was.
    if (n == 0) {
        selectedName().clear();
        if (ShowMessages)
            tamsel::data::ShowError(QStringLiteral("В системе не найдено ни одного принтера!") + CR +
                                    QStringLiteral("Для корректной работы программы необходимо") + CR +
                                    QStringLiteral("установить хотя бы один принтер!"));
        return false;
    }
    // Picks the message: an index of 3 with two printers means the chosen printer is gone, while
    // -1 means none was ever chosen.
    const bool removed = index >= n;
    // Written through the reference into LocalSettings, so the fall-back printer becomes the
    // stored choice.
    index = 0;
    selectedName() = printers.at(0);
    if (ShowMessages)
        tamsel::data::ShowInfo(fallbackText(removed, printers.at(0)));
    return true;
}

void InstallProgramPrinterSelector() { tamsel::data::SetProgramPrinterSelector(&SelectProgramPrinter); }

} // namespace tamsel::reports

// Answers the report preview control's dialogs without anyone clicking: the
// test says beforehand what the user would choose, and reads afterwards what
// the control showed.
#pragma once

#include "platform/widgets/reppreview.h"

#include <QPrinter>
#include <QString>
#include <QStringList>

namespace tamsel::test {

class TAnsweringPreviewUi : public report::TRepPreviewUi {
public:
    bool AskFindText(QWidget*, QString& text, bool&) override {
        text = findText;
        return !text.isEmpty();
    }
    bool ChooseSaveFile(QWidget*, const QStringList&, QString& fileName, int& filter) override {
        fileName = saveName;
        filter = saveFilter;
        return !saveName.isEmpty();
    }
    bool ChooseOpenFile(QWidget*, const QStringList&, QString& fileName) override {
        fileName = openName;
        return !openName.isEmpty();
    }
    // Prints into the file printName as a PDF document; cancelled without one.
    bool RunPrintDialog(QWidget*, QPrinter& printer, int) override {
        if (printName.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printName);
        return true;
    }
    void ShowError(QWidget*, const QString& text) override { errors << text; }
    void ShowInfo(QWidget*, const QString& text) override { infos << text; }

    QString findText, saveName, openName, printName;
    int saveFilter = 0;
    QStringList errors, infos;
};

} // namespace tamsel::test

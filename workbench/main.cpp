// tamsel: the workbench program.
//
//   tamsel [<database code> <user> <password> <script> <close after run>]
#include "workbench/programblock.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Qt's own texts (file dialogs, edit menus) in the program's language,
    // where the system has Qt's translations (qt6-translations-l10n).
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    int status = 0;
    {
        tamsel::workbench::TProgramBlock block(QCoreApplication::arguments());
        block.CreateModules();
        status = block.Run();
    }
    return status;
}

// cubedesigner [FILE.hct]
//
// Shows the cube template designer modally on the template sales.cube beside
// this file (a main data source SALES, a client dataset with REGION, MONTH,
// AMOUNT; two dimensions, a fact source and a user fact), or on the
// template of FILE.
// Storing prints the stored text; the preview prints what it would show;
// at the end the designer's text is printed.
#include "data/datamd.h"
#include "data/languagesettings.h"
#include "data/sqlobject.h"
#include "olap/designer/cubedesignfm.h"
#include "olap/designer/cubedesignhandlers.h"
#include "platform/dataset/dataset.h"

#include <QApplication>
#include <QTextStream>

using namespace tamsel;
using namespace tamsel::olap;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTextStream out(stdout);
    data::TDataMd md;
    data::SetLanguageLoaded(true);
    data::CreateSQL(0, data::oClientDataSet, "SALES", false);
    data::CreateSQL(0, data::oClientDataSet, "REGIONS", false);
    dataset::TDataSet* sales = md.FindSQLDataSet("SALES");
    sales->fieldDefs().add("REGION", dataset::ftString, 20);
    sales->fieldDefs().add("MONTH", dataset::ftInteger);
    sales->fieldDefs().add("AMOUNT", dataset::ftFloat);
    sales->createDataSet();

    SetCubeDefinitionStore([&out](int id, const QString& text) {
        out << "stored template " << id << ":\n" << text;
        out.flush();
        return true;
    });
    SetCubePreviewHandler([&out](QWidget*, int id, const QString& name, const QString& text) {
        out << "preview of " << id << " " << name << ": " << text.count('\n') << " lines\n";
        out.flush();
    });

    TCubeDesignFm fm;
    fm.TemplateName = "Продажи";
    fm.TemplateId = 1;
    fm.setWindowTitle("Дизайнер OLAP Куба - Продажи");
    try {
        const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                      : QStringLiteral(TAMSEL_CUBEDESIGNER_DIR "/sales.cube");
        fm.LoadDefinitionText(LoadCubeDefinitionFile(file));
    } catch (const std::exception& e) {
        out << "cannot read the template: " << e.what() << "\n";
        return 1;
    }
    fm.exec();
    out << "modified " << (fm.Modified() ? "yes" : "no") << "\n";
    md.FreeAllObjects();
    return 0;
}

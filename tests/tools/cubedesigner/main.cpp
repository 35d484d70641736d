// cubedesigner [FILE.hct]
//
// Shows the cube template designer modally on a template with a main data
// source SALES (a client dataset with REGION, MONTH, AMOUNT), two
// dimensions, a fact source and a user fact, or on the template of FILE.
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

namespace {

const char* const kTemplate = R"([CUBE_DATASET]
DATASET_1=SALES
[DATASET_1]
IsMain=1
Descr=Продажи по регионам
[CUBE_FIELD]
FIELD_1=REGION
FIELD_2=MONTH
FIELD_3=AMOUNT
[FIELD_1]
Title=Регион
VidField=2
TypeField=String
[FIELD_2]
Title=Месяц
VidField=3
TypeField=Integer
[FIELD_3]
Title=Выручка
VidField=4
TypeField=Float
[CUBE_FACT]
FACT_0=Выручка
FACT_1=Доля
[FACT_0]
NAME=AMOUNT
[FACT_0_FORMULA]
FACT_0_FORMULA_1=Сумма
[FACT_0_FORMULA_1]
SUBFORMULA_1=
SUBFORMULA_4=0.0%
[FACT_1]
NAME=SHARE
ISUSER=1
FORMULA="Выручка" / 2
[FACT_1_FORMULA]
FACT_1_FORMULA_1=Сумма
[FACT_1_FORMULA_1]
SUBFORMULA_1=
)";

}  // namespace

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
        if (argc > 1)
            fm.LoadDefinitionText(LoadCubeDefinitionFile(QString::fromLocal8Bit(argv[1])));
        else
            fm.LoadDefinitionText(QString::fromUtf8(kTemplate));
    } catch (const std::exception& e) {
        out << "cannot read the template: " << e.what() << "\n";
        return 1;
    }
    fm.exec();
    out << "modified " << (fm.Modified() ? "yes" : "no") << "\n";
    md.FreeAllObjects();
    return 0;
}

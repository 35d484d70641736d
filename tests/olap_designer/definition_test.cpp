// The designer reads a definition into its tables, tree and lists and
// writes it back unchanged; the layout lists decide the order of the fields of
// each role.
#include "designerfixture.h"

#include "data/messagebox.h"
#include "olap/designer/cubelookpage.h"
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include "olap/grid/xpcontrols.h"
#include "platform/ini/inifile.h"

#include <QListWidget>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

TEST_F(DesignerTest, ReadingAndWritingKeepsTheText) {
    const QString text = CubeDefinitionText(sampleDefinition());
    fm->SetModified(true);
    fm->LoadDefinitionText(text);
    EXPECT_FALSE(fm->Modified());
    EXPECT_EQ(fm->DataSetCds.recordCount(), 2);
    EXPECT_EQ(fm->FieldsCds.recordCount(), 4);
    EXPECT_EQ(fm->LayoutItems(frRow), QStringList{"Регион"});
    EXPECT_EQ(fm->LayoutItems(frColumn), QStringList{"Месяц"});
    EXPECT_EQ(fm->LayoutItems(frFact), (QStringList{"Сумма продаж", "Доля"}));
    // The fact source shows only what the text switches on: its plain sum
    // is off although a new fact node starts with it.
    EXPECT_EQ(ticks(), (QStringList{"Сумма продаж: Колич(значение, % стр.)", "Доля: Сумма(значение)"}));
    EXPECT_TRUE(fm->LookPage->XPRb->isChecked());

    EXPECT_EQ(fm->GetDefinitionText(), text);
    EXPECT_TRUE(fm->Modified()) << "writing posts every field row";
}

TEST_F(DesignerTest, LayoutListsOrderTheFieldsOfEachRole) {
    fm->LoadDefinitionText("");
    addField("A", "a", frRow);
    addField("B", "b", frRow);
    addField("C", "c", frRow);
    addField("N", "n", frNone);
    addField("F", "f", frFilter);
    // The third row dimension moved to the top, as dragging it onto the first
    // does: it moves in the text too, the others keep their places.
    fm->RowLb->insertItem(0, fm->RowLb->takeItem(2));
    const TCubeDefinition def = fm->BuildDefinition();
    QStringList order;
    for (const auto& f : def.Fields)
        order << f.FieldName;
    EXPECT_EQ(order, (QStringList{"C", "A", "B", "N", "F"}));
    // The table itself keeps its own order.
    fm->FieldsCds.first();
    EXPECT_EQ(fm->FieldsCds.fieldByName("NAME").asString(), "A");
}

TEST_F(DesignerTest, UnreadableTextLeavesTheDesignerAsItWas) {
    fm->LoadDefinitionText(CubeDefinitionText(sampleDefinition()));
    const QString before = fm->GetDefinitionText();
    EXPECT_THROW(fm->LoadDefinitionText("[CUBE_FACT]\nFACT_0=X\n[FACT_0]\nNAME=X\n[FACT_0_FORMULA]\n"
                                        "FACT_0_FORMULA_x=Сумма\n"),
                 EDefinitionError);
    EXPECT_EQ(fm->GetDefinitionText(), before);
}

TEST_F(DesignerTest, FileExchangeAndStore) {
    QTemporaryDir dir;
    const QString file = dir.filePath("cube.hct");
    fm->LoadDefinitionText(CubeDefinitionText(sampleDefinition()));
    fileNames = {file};
    fm->SaveToFileA->trigger();
    EXPECT_TRUE(fm->Modified()) << "a template with fields stays marked after a file save";
    EXPECT_EQ(CubeDefinitionText(ReadCubeDefinition(LoadCubeDefinitionFile(file))), fm->GetDefinitionText());

    fm->SaveToDataBaseA->trigger();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, 7);
    EXPECT_EQ(stored[0].text, CubeDefinitionText(sampleDefinition()));
    EXPECT_FALSE(fm->Modified());

    TCubeDesignFm other;
    fileNames = {file};
    other.LoadFromFileA->trigger();
    EXPECT_TRUE(other.Modified());
    EXPECT_EQ(other.GetDefinitionText(), stored[0].text);

    fileNames = {dir.filePath("missing.hct")};
    other.LoadFromFileA->trigger();
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(other.GetDefinitionText(), stored[0].text) << "a file that cannot be read changes nothing";
}

// A file that is no definition text (a cube file, any binary file, a text
// without a definition's sections) is refused and the designer stays as it
// was, so the next store cannot wipe the template.
TEST_F(DesignerTest, FilesThatAreNoTemplateAreRefused) {
    fm->LoadDefinitionText(CubeDefinitionText(sampleDefinition()));
    const QString before = fm->GetDefinitionText();
    fm->SetModified(false);
    QTemporaryDir dir;
    QByteArray binary(2048, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char((i * 131 + 7) % 256);
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {{"cube.hc", binary}, {"notes.txt", "Это просто текст,\nа не шаблон куба\n"}, {"empty.hct", ""}};
    for (const auto& f : files) {
        const QString path = dir.filePath(f.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        ui.shown.clear();
        fileNames = {path};
        fm->LoadFromFileA->trigger();
        EXPECT_EQ(boxes(), QStringList{"Файл " + path + " не является шаблоном Куба"}) << f.name;
        EXPECT_EQ(fm->GetDefinitionText(), before) << f.name;
        fm->SetModified(false);
    }
}

TEST_F(DesignerTest, StoreThatFailsOrIsMissingKeepsTheTemplateChangedAndSaysSo) {
    fm->SetModified(true);
    storeAnswer = false;
    fm->SaveToDataBaseA->trigger();
    EXPECT_EQ(stored.size(), 1u);
    EXPECT_TRUE(fm->Modified());
    EXPECT_EQ(boxes(), QStringList{"Шаблон куба Продажи не сохранен"});

    // A store that raises: its cause is shown, on saving and on closing
    // with "Да", and the window stays open with its changes.
    SetCubeDefinitionStore([](int, const QString&) -> bool {
        throw EDesignerError("Шаблон куба не сохранен в базе данных:\r\ndatabase is locked");
    });
    fm->SaveToDataBaseA->trigger();
    EXPECT_EQ(boxes().last(), "Шаблон куба не сохранен в базе данных:\r\ndatabase is locked");
    EXPECT_TRUE(fm->Modified());
    fm->show();
    ui.answers.push_back(data::mrYes);
    fm->CloseA->trigger();
    EXPECT_EQ(boxes().size(), 4) << boxes().join("|").toStdString();  // the question, then the cause
    EXPECT_EQ(boxes().last(), "Шаблон куба не сохранен в базе данных:\r\ndatabase is locked");
    EXPECT_TRUE(fm->isVisible());
    EXPECT_TRUE(fm->Modified());

    SetCubeDefinitionStore({});
    fm->SaveToDataBaseA->trigger();
    EXPECT_EQ(boxes().last(), "The cube template store is not available yet");
    EXPECT_TRUE(fm->Modified());
}

TEST_F(DesignerTest, PreviewShowsTheCurrentTextAndKeepsTheModifiedState) {
    fm->LoadDefinitionText(CubeDefinitionText(sampleDefinition()));
    fm->CubePreviewA->trigger();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].id, 7);
    EXPECT_EQ(previews[0].text, "Продажи\n" + CubeDefinitionText(sampleDefinition()));
    EXPECT_FALSE(fm->Modified());

    SetCubePreviewHandler([](QWidget*, int, const QString&, const QString&) {
        throw EDesignerError("Не удалось открыть куб");
    });
    fm->CubePreviewA->trigger();
    EXPECT_EQ(boxes(), QStringList{"Не удалось открыть куб"});
    EXPECT_TRUE(fm->Modified()) << "a failed preview leaves the template marked as changed";

    SetCubePreviewHandler({});
    fm->CubePreviewA->trigger();
    EXPECT_EQ(boxes().last(), "The cube preview is not available yet");
}

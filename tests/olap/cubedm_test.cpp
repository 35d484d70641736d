// The cube data module over MX_CUBE: definitions read and stored, templates
// found by id and by name, and the CUBE script unit with the cube window and
// the designer replaced by recording openers.
#include "tests/script/host/hostfixture.h"

#include "data/languagesettings.h"
#include "data/messagebox.h"
#include "olap/cubedm.h"

#include <stdexcept>

using namespace tamsel;
using namespace tamsel::test;
using olap::TCubeDm;

namespace {

// Folder 10 "Кубы" holding template 11 "Продажи" (never saved: REPDATA null)
// and template 12 "O'Brien" with a definition.
void fillCubes(HostFixture& f) {
    // NAMEUP holds the upper-case name that FindCubeId compares. Row 11 gets no REPDATA, so it
    // reads back as the empty text.
    f.exec(QStringLiteral("insert into MX_CUBE (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, DESCR) values "
                          "(10, 0, 'Кубы', 'КУБЫ', 1, 'все'), (11, 10, 'Продажи', 'ПРОДАЖИ', 0, 'по месяцам')"));
    // The doubled quote is SQL escaping, and the stored name is O'Brien.
    f.exec(QStringLiteral("insert into MX_CUBE (ID, IDPARENT, NAME, NAMEUP, ISFOLDER, REPDATA) values "
                          "(12, 10, 'O''Brien', 'O''BRIEN', 0, '[CUBE_DATASET]')"));
}

// Runs once per database back end (see the instantiation below). The rows are inserted after the
// base SetUp has prepared the database.
class CubeStoreTest : public HostDbTest {
protected:
    void SetUp() override {
        HostDbTest::SetUp();
        fillCubes(*this);
    }
    TCubeDm cubes;
};

TEST_P(CubeStoreTest, DefinitionsRoundTripAndMissingRowsAnswerNone) {
    // A never-saved template reads as the empty text.
    EXPECT_EQ(cubes.GetCubeDefinition(11), QString());
    // Contains CRLF line ends, both quote kinds and Cyrillic text, all of which must come back
    // unchanged.
    const QString text = QStringLiteral("[CUBE_DATASET]\r\nDATASET_1=ПРОДАЖИ\r\n\r\n[FACT_0]\r\nFORMULA=\"a\"+'b'\r\n");
    EXPECT_TRUE(cubes.SaveCubeDefinition(11, text));
    EXPECT_EQ(cubes.GetCubeDefinition(11), text);
    EXPECT_EQ(cubes.GetCubeDefinition(12), QStringLiteral("[CUBE_DATASET]"));
    EXPECT_EQ(boxTexts(), QStringList());

    EXPECT_EQ(cubes.GetCubeDefinition(99), olap::kNoCube);
    EXPECT_EQ(boxTexts(), QStringList{"Форма Куба OLAP не найдена: ID=99"});
    // Storing into a row that does not exist changes nothing and succeeds.
    EXPECT_TRUE(cubes.SaveCubeDefinition(99, text));
    // Still three rows, so the store into id 99 inserted nothing.
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_CUBE")).toInt(), 3);

    EXPECT_EQ(cubes.GetCubeName(12), QStringLiteral("O'Brien"));
    EXPECT_EQ(cubes.GetCubeName(10), QStringLiteral("Кубы"));
    EXPECT_EQ(cubes.GetCubeName(99), olap::kNoCube);
    EXPECT_EQ(boxTexts().size(), 1u);
}

TEST_P(CubeStoreTest, FindCubeIdComparesTheTrimmedUpperCaseName) {
    const struct {
        const char* name;
        int id;
    } cases[] = {{"  продажи ", 11}, {"Продажи", 11}, {"кубы", 10}, {"o'brien", 12}, {"нет такого", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(cubes.FindCubeId(QString::fromUtf8(c.name)), c.id) << c.name;
}

TEST_P(CubeStoreTest, AFailedStoreRollsBackAndAnswersFalseWithoutABox) {
    // With the table gone, the update inside the store fails.
    exec(QStringLiteral("drop table MX_CUBE"));
    QString cause;
    // The optional out-parameter receives the database's error text, which names the table.
    // SaveCubeDefinition itself shows no box.
    EXPECT_FALSE(cubes.SaveCubeDefinition(11, QStringLiteral("x"), &cause));
    EXPECT_TRUE(cause.contains(QStringLiteral("MX_CUBE"), Qt::CaseInsensitive)) << cause.toStdString();
    EXPECT_EQ(boxTexts(), QStringList());
    // The designer's store says why.
    try {
        // The throwing variant puts a fixed heading and CRLF before the same cause.
        cubes.StoreCubeDefinition(11, QStringLiteral("x"));
        ADD_FAILURE() << "a failed store raised nothing";
    } catch (const std::exception& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("Шаблон куба не сохранен в базе данных:\r\n")));
        EXPECT_TRUE(message.endsWith(cause)) << message.toStdString();
    }
    // Connection 0 is usable again: no transaction was left open.
    exec(QStringLiteral("create table MX_CUBE (ID integer, REPDATA text)"));
    exec(QStringLiteral("insert into MX_CUBE (ID) values (11)"));
    EXPECT_TRUE(cubes.SaveCubeDefinition(11, QStringLiteral("y")));
    EXPECT_EQ(value(QStringLiteral("select count(*) from MX_CUBE")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, CubeStoreTest, ::testing::Values(HostDb::SQLite, HostDb::PostgreSQL), HostDbName);

// The CUBE unit as scripts use it.
class CubeUnitTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        data::SetLanguageLoaded(true); // question boxes with their buttons
        fillCubes(*this);
        cubes = std::make_unique<TCubeDm>();
        // Keeps the previous opener so TearDown can restore it. When failNext is set, the
        // replacement throws once and then goes back to recording requests.
        previousOpener = olap::SetCubeWindowOpener([this](const olap::TCubeWindowRequest& r) {
            if (failNext) {
                failNext = false;
                throw std::runtime_error("main data source DEMO_SALES is not an SQL object");
            }
            opened.push_back(r);
        });
    }
    void TearDown() override {
        // Restores the opener saved in SetUp before the module and the base fixture are torn down.
        olap::SetCubeWindowOpener(std::move(previousOpener));
        cubes.reset();
        HostTest::TearDown();
        data::SetLanguageLoaded(false);
    }
    bool failNext = false;
    std::vector<olap::TCubeWindowRequest> opened;
    olap::TCubeWindowOpener previousOpener;
    std::unique_ptr<TCubeDm> cubes;
};

TEST_F(CubeUnitTest, PreviewsAreNumberedAndGetTheTitleLinesOfTheirMoment) {
    // Stored through the module before the script runs, so the preview of template 11 carries this
    // definition.
    cubes->SaveCubeDefinition(11, QStringLiteral("[CUBE_FIELD]"));
    // CubeFind trims the name. Title lines accumulate until CubeTitleClear, and each preview takes
    // a copy of the lines at its moment: [A], then [A, B], then none.
    run(QStringLiteral("uses CUBE, LOG;\n"
                       "var id: integer;\n"
                       "begin\n"
                       "  id := CubeFind(' продажи ');\n"
                       "  CubeTitleAdd('A');\n"
                       "  if CubePreview(id, False) then WriteLog('first');\n"
                       "  CubeTitleAdd('B');\n"
                       "  if CubePreview(id, True) then WriteLog('second');\n"
                       "  CubeTitleClear;\n"
                       "  if CubePreview(12, False) then WriteLog('third');\n"
                       "end."));
    EXPECT_EQ(output(), (QStringList{"first", "second", "third"}));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0].CubeId, 11);
    EXPECT_EQ(opened[0].Name, QStringLiteral("Продажи"));
    EXPECT_EQ(opened[0].Definition, QStringLiteral("[CUBE_FIELD]"));
    EXPECT_TRUE(opened[0].CanAddToWindowList);
    EXPECT_EQ(opened[0].TitleLines, QStringList{"A"});
    EXPECT_EQ(opened[1].TitleLines, (QStringList{"A", "B"}));
    EXPECT_EQ(opened[2].TitleLines, QStringList());
    EXPECT_EQ(opened[2].Definition, QStringLiteral("[CUBE_DATASET]"));
    EXPECT_FALSE(opened[0].IsModal);
    EXPECT_TRUE(opened[1].IsModal);
    EXPECT_EQ((std::vector<int>{opened[0].Number, opened[1].Number, opened[2].Number}), (std::vector<int>{1, 2, 3}));
    // The module keeps the next number to hand out: after windows 1, 2 and 3 it is 4.
    EXPECT_EQ(cubes->CubeWindowNumber, 4);
    EXPECT_EQ(boxTexts(), QStringList());
}

TEST_F(CubeUnitTest, MissingTemplatesAndFailedWindowsConsumeNoNumber) {
    // Id 77 does not exist. The preview and the design each show one box, answer False and take no
    // number, so the later preview still gets number 1.
    run(QStringLiteral("uses CUBE, LOG;\n"
                       "begin\n"
                       "  if not CubePreview(77, False) then WriteLog('none');\n"
                       "  if not CubeDesign(77) then WriteLog('no design');\n"
                       "  if CubePreview(11, False) then WriteLog('one');\n"
                       "end."));
    EXPECT_EQ(output(), (QStringList{"none", "no design", "one"}));
    EXPECT_EQ(boxTexts(),
              (QStringList{"Шаблон Куба OLAP не найден: Id=77", "Шаблон Куба OLAP не найден: Id=77"}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Number, 1);

    // A window whose build fails ends the script with its message.
    failNext = true;
    // The opener throws this time. The script ends before WriteLog, and the message reaches the
    // log. The next preview gets 2, so the failed one took no number.
    run(QStringLiteral("uses CUBE, LOG;\nbegin\n  CubePreview(11, False);\n  WriteLog('after');\nend."));
    EXPECT_FALSE(output().contains("after"));
    EXPECT_TRUE(log.Lines.join('\n').contains("main data source DEMO_SALES is not an SQL object")) << log.Lines.join('\n').toStdString();
    run(QStringLiteral("uses CUBE;\nbegin\n  CubePreview(11, False);\nend."));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].Number, 2);
}

TEST_F(CubeUnitTest, WithoutAnInstalledWindowPreviewEndsTheScriptWithAnError) {
    // With no opener installed the preview raises an error, and the window number stays at 1.
    olap::SetCubeWindowOpener(nullptr);
    run(QStringLiteral("uses CUBE, LOG;\nbegin\n  CubePreview(11, False);\n  WriteLog('after');\nend."));
    EXPECT_TRUE(log.Lines.join('\n').contains("The cube window is not available")) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(cubes->CubeWindowNumber, 1);
}

// A designer that records what the module did with it.
struct RecordingDesigner : olap::TCubeDesignerPort {
    QStringList* calls;
    bool failLoad;
    // Shares its call list with the test. The destructor logs "destroyed", so the test can see the
    // designer is deleted after ShowModal.
    RecordingDesigner(QStringList* c, bool f) : calls(c), failLoad(f) {}
    ~RecordingDesigner() override { *calls << QStringLiteral("destroyed"); }
    void Prepare(const QString& caption, const QString& name, int id) override {
        *calls << QStringLiteral("prepare %1|%2|%3").arg(caption, name).arg(id);
    }
    void LoadDefinitionText(const QString& text) override {
        *calls << QStringLiteral("load ") + text;
        // Throws only after logging the load, so the failed text still appears in the calls.
        if (failLoad)
            throw std::runtime_error("'x' is not a valid integer value");
    }
    void ShowModal() override { *calls << QStringLiteral("modal"); }
};

TEST_F(CubeUnitTest, DesignAsksThenRunsTheDesignerModallyAndAnswersTrueEitherWay) {
    QStringList calls;
    bool failLoad = false;
    // The lambda captures failLoad by reference, so setting it later affects every designer made
    // after that.
    olap::TCubeDesignerFactory previous = olap::SetCubeDesignerFactory(
        [&] { return std::make_unique<RecordingDesigner>(&calls, failLoad); });
    // The first question is answered No and the second Yes. Each run of CubeDesign asks once.
    ui.answers = {data::mrNo, data::mrYes, data::mrYes};
    run(QStringLiteral("uses CUBE, LOG;\nbegin\n  if CubeDesign(12) then WriteLog('yes');\nend."));
    EXPECT_EQ(output(), QStringList{"yes"});
    EXPECT_EQ(boxTexts(), QStringList{"Загрузить Куб OLAP O'Brien в редактор?"});
    EXPECT_EQ(calls, QStringList());

    run(QStringLiteral("uses CUBE, LOG;\nbegin\n  if CubeDesign(12) then WriteLog('yes');\nend."));
    EXPECT_EQ(output(), QStringList{"yes"});
    // The order is prepare (the caption is the fixed prefix plus the name), load of the stored
    // text, modal, then destruction.
    EXPECT_EQ(calls, (QStringList{"prepare Дизайнер OLAP Куба - O'Brien|O'Brien|12", "load [CUBE_DATASET]", "modal",
                                  "destroyed"}));

    // A text that does not load: its message, and the designer all the same.
    calls.clear();
    failLoad = true;
    // Template 11 has no stored definition here, so the load gets the empty text. The load's
    // exception becomes a box, and the designer is still shown and destroyed.
    cubes->OpenDesigner(QStringLiteral("Продажи"), 11);
    EXPECT_EQ(calls, (QStringList{"prepare Дизайнер OLAP Куба - Продажи|Продажи|11", "load ", "modal", "destroyed"}));
    EXPECT_EQ(boxTexts().last(), QStringLiteral("'x' is not a valid integer value"));
    // Restores the factory that was in place before the test.
    olap::SetCubeDesignerFactory(std::move(previous));
}

} // namespace

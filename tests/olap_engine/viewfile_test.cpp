// Cube files written and read by a pivot view: the fact settings, saved
// views and layout travel with the cube; a file read and written again is
// byte-identical; damaged or unfitting view items leave cube and view as
// they were.
#include "pivotfixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubefile.h"
#include "olap/engine/lzss.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;

namespace {

QByteArray StreamOf(TGridInfo& view) {
    TChunkWriter w;
    view.WriteToStream(w);
    return w.bytes();
}

// A shop view with switches, a formula fact, two saved views and a layout
// that differ from a new view's.
struct Prepared {
    Shop shop;
    TGridInfo view;

    Prepared() {
        view.SetCube(&shop.cube);
        TSummarySettings& facts = view.SummarySettings();
        TSummaryInfo* v = facts.FindByFieldName("V");
        v->SetDisplayName("Выручка");
        v->Function(FunctionMax).SetVisible(true);
        v->Function(FunctionMax).SubFunction(SubFunctionPercentByCol).Visible = true;
        v->Function(FunctionMax).SubFunction(SubFunctionPercentByCol).Alignment = taCenter;
        v->Function(FunctionSum).SubFunction(SubFunctionValue).FormatString = "#,##0.0";
        facts.FindByFieldName("Q")->SetVisible(false);
        facts.AddSummary("Цена", "\"Выручка\" / \"Q\"");
        view.SetShownLevels(*view.DimensionState(Shop::G), 2);
        view.ToggleLabelNode(view.RowNodes()[1], false);  // Б
        TDimensionState& c = *view.DimensionState(Shop::C);
        c.Visible.SetBit(Shop::blue, false);
        view.ApplyDimensionFilter(c);
        c.SetSortType(stCaptionDescending);
        view.PivotStates().AddState("Первый")->StoreLayout(view);
        view.MoveDimension(Shop::M, kAxisColumns, 0);
        view.PivotStates().AddState("Второй")->StoreLayout(view);
        view.ApplyPivotState(view.PivotStates().Items(0));
    }
};

void ExpectSameView(TGridInfo& a, TGridInfo& b) {
    EXPECT_EQ(CaptionsOf(a.RowNodes()), CaptionsOf(b.RowNodes()));
    EXPECT_EQ(CaptionsOf(a.ColumnNodes()), CaptionsOf(b.ColumnNodes()));
    ASSERT_EQ(a.GetDataColCount(), b.GetDataColCount());
    ASSERT_EQ(a.GetDataRowCount(), b.GetDataRowCount());
    for (int c = 0; c < a.GetDataColCount(); ++c)
        ExpectValues(ColumnValues(b, c), ColumnValues(a, c), "column");
}

}  // namespace

TEST(ViewFile, FactsSavedViewsAndLayoutTravelWithTheCube) {
    Prepared p;
    QTemporaryDir dir;
    const QString path = dir.filePath("shop.hc");
    p.view.SaveToFile(path);

    THierCube cube;
    Recorder grid;
    TGridInfo loaded(&grid);
    loaded.SetCube(&cube);
    grid.kinds.clear();
    loaded.LoadFromFile(path);
    EXPECT_TRUE(cube.Active());
    EXPECT_EQ(grid.kinds, std::vector<int>{kUpdatePivotState});  // one rebuild for the whole load
    const TSummarySettings& facts = loaded.SummarySettings();
    ASSERT_EQ(facts.Count(), 3);
    const TSummaryInfo* v = facts.FindByFieldName("V");
    EXPECT_EQ(v->DisplayName(), "Выручка");
    EXPECT_EQ(v->Function(FunctionSum).SubFunction(SubFunctionValue).FormatString, "#,##0.0");
    EXPECT_EQ(v->Function(FunctionMax).SubFunction(SubFunctionPercentByCol).Alignment, taCenter);
    EXPECT_FALSE(facts.FindByFieldName("Q")->Visible());
    // The formula fact is created again.
    const TSummaryInfo* price = facts.FindByFieldName("Цена");
    ASSERT_NE(price, nullptr);
    EXPECT_TRUE(price->IsUserFact());
    EXPECT_EQ(price->Formula(), "\"Выручка\" / \"Q\"");
    EXPECT_EQ(loaded.PivotStates().Names, (QStringList{"Первый", "Второй"}));
    EXPECT_EQ(loaded.DimensionState(Shop::C)->SortType, stCaptionDescending);
    ExpectSameView(p.view, loaded);
    loaded.ApplyPivotState(loaded.PivotStates().Items(1));
    p.view.ApplyPivotState(p.view.PivotStates().Items(1));
    ExpectSameView(p.view, loaded);

    // Read and written again: the same bytes; after a change, the change.
    const QString again = dir.filePath("again.hc");
    TGridInfo reader;
    THierCube readCube;
    reader.SetCube(&readCube);
    reader.LoadFromFile(path);
    reader.SaveToFile(again);
    EXPECT_EQ(test::readFile(path), test::readFile(again));
    reader.SummarySettings().FindByFieldName("Q")->SetVisible(true);
    reader.SaveToFile(again);
    EXPECT_NE(test::readFile(path), test::readFile(again));
    TGridInfo third;
    THierCube thirdCube;
    third.SetCube(&thirdCube);
    third.LoadFromFile(again);
    EXPECT_TRUE(third.SummarySettings().FindByFieldName("Q")->Visible());
}

// The view's own texts are Windows-1251 in the file as the cube's are: one
// the code page cannot hold fails the save, naming it, and the old file
// stays.
TEST(ViewFile, ViewTextsTheCodePageLacksFailTheSave) {
    QTemporaryDir dir;
    const QString path = dir.filePath("shop.hc");
    Prepared().view.SaveToFile(path);
    const QByteArray before = test::readFile(path);
    const QString lacks = QStringLiteral(" нельзя сохранить в файле куба: в его кодовой странице Windows-1251 нет символа ");
    const struct {
        std::function<void(TGridInfo&)> change;
        QString message;
    } cases[] = {
        {[](TGridInfo& v) { v.PivotStates().Names[1] = QStringLiteral("Второй ★"); },
         "Представление «Второй ★»" + lacks + "«★» (U+2605)"},
        {[](TGridInfo& v) { v.SummarySettings().FindByFieldName("V")->SetDisplayName(QStringLiteral("Выручка ₽")); },
         "Название «Выручка ₽» поля «V»" + lacks + "«₽» (U+20BD)"},
        {[](TGridInfo& v) {
             v.SummarySettings().FindByFieldName("V")->Function(FunctionSum).SubFunction(SubFunctionValue).FormatString =
                 QStringLiteral("#,##0 ₽");
         },
         "Формат «#,##0 ₽»" + lacks + "«₽» (U+20BD)"},
        {[](TGridInfo& v) { v.SummarySettings().AddSummary("Доля", QStringLiteral("\"Выручка\" ⁄ 2")); },
         "Формула «\"Выручка\" ⁄ 2» показателя «Доля»" + lacks + "«⁄» (U+2044)"},
    };
    for (const auto& c : cases) {
        Prepared p;
        c.change(p.view);
        EXPECT_EQ(FailureOf([&] { p.view.SaveToFile(path); }), c.message);
        EXPECT_EQ(test::readFile(path), before) << c.message.toStdString();
    }
}

// A file without a cube item leaves the view on its cube; a fact name of
// that cube which a file cannot hold keeps the file from nothing but the
// next save.
TEST(ViewFile, AFileWithoutACubeReadsBesideAFactNameAFileCannotHold) {
    Prepared p;
    QByteArray stream = StreamOf(p.view);
    ASSERT_EQ(stream.mid(4, 4), Int32(0x16001));  // the cube item, first
    stream.remove(4, 8 + qFromLittleEndian<qint32>(stream.constData() + 8));
    for (const auto& fact : *p.shop.cube.Cache.Summaries)
        if (fact->FieldName == QStringLiteral("Q"))
            fact->FieldName = QStringLiteral("Q ₽");
    TChunkReader r(stream);
    p.view.ReadFromStream(r);
    EXPECT_NE(p.view.SummarySettings().FindByFieldName("Q ₽"), nullptr);
    EXPECT_EQ(p.view.PivotStates().Names, (QStringList{"Первый", "Второй"}));
    TChunkWriter w;
    EXPECT_THROW(p.view.WriteToStream(w), ECubeError);
}

TEST(ViewFile, ItemsAsAnotherWriterWroteThemAreKeptByteForByte) {
    Prepared p;
    QByteArray stream = StreamOf(p.view);
    // Presence flags other than 1, and an unknown item inside a fact object.
    const qsizetype facts = stream.indexOf(Int32(0x16002));
    ASSERT_GT(facts, 0);
    stream.replace(facts + 8, 4, Int32(7));
    const qsizetype fact = stream.indexOf(Int32(0x18000), facts);
    const QByteArray unknown = Int32(0x18077) + Int32(3) + QByteArray("abc");
    stream.insert(fact + 4, unknown);
    // Sizes of the enclosing items grow with it.
    for (const qsizetype at : {facts + 4, fact - 8}) {
        const qint32 size = qFromLittleEndian<qint32>(stream.constData() + at);
        stream.replace(at, 4, Int32(size + qint32(unknown.size())));
    }
    THierCube cube;
    TGridInfo view;
    view.SetCube(&cube);
    TChunkReader r(stream);
    view.ReadFromStream(r);
    EXPECT_EQ(StreamOf(view), stream);
    // Changed and changed back: still the bytes read.
    view.SummarySettings().FindByFieldName("Q")->SetVisible(true);
    EXPECT_NE(StreamOf(view), stream);
    view.SummarySettings().FindByFieldName("Q")->SetVisible(false);
    EXPECT_EQ(StreamOf(view), stream);
}

TEST(ViewFile, DamagedOrUnfittingViewItemsChangeNothing) {
    Prepared p;
    const QByteArray good = StreamOf(p.view);
    Shop other;
    TGridInfo view;
    view.SetCube(&other.cube);
    const QStringList rows = CaptionsOf(view.RowNodes());
    const auto unchanged = [&](const char* what) {
        EXPECT_EQ(view.Cube(), &other.cube) << what;
        EXPECT_EQ(other.cube.Cache.DimensionCount(), 4) << what;
        EXPECT_EQ(view.SummarySettings().Count(), 2) << what;
        EXPECT_EQ(view.PivotStates().Count(), 0) << what;
        EXPECT_EQ(CaptionsOf(view.RowNodes()), rows) << what;
    };
    // Truncations (every 11th length, so the sanitizer build stays quick).
    for (qsizetype cut = 0; cut < good.size(); cut += 11) {
        TChunkReader r(good.constData(), cut);
        EXPECT_THROW(view.ReadFromStream(r), Exception) << cut;
    }
    unchanged("truncated");

    // A layout naming a dimension the cube does not have.
    QByteArray bad = good;
    const qsizetype layout = bad.indexOf(Int32(0x16003));
    const qsizetype rowsAt = bad.indexOf(Int32(0xD001), layout);
    // Tag, size, flag, array opener, item tag and size, item size, two
    // bytes, count: then the first row dimension.
    bad.replace(rowsAt + 34, 4, Int32(9));
    TChunkReader r(bad);
    try {
        view.ReadFromStream(r);
        FAIL();
    } catch (const EStreamReadingError& e) {
        EXPECT_EQ(e.message(), StreamErrorMessage(layout + 4));
    }
    unchanged("unfitting layout");

    // Saved-view names that do not match the views.
    QByteArray names = good;
    const qsizetype saved = names.indexOf(Int32(0x10001));
    const qsizetype size = qFromLittleEndian<qint32>(names.constData() + saved + 4);
    names.replace(saved + 12, size - 4, QByteArray(size - 4, 'x'));  // one name for two views
    TChunkReader rn(names);
    EXPECT_THROW(view.ReadFromStream(rn), EStreamReadingError);
    unchanged("names");

    // Writing needs an active view.
    other.cube.SetActive(false);
    TChunkWriter w;
    try {
        view.WriteToStream(w);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), CubeMessage(25));
    }
}

TEST(ViewFile, AFileWithoutLayoutOrFactsLoadsTheCubeAsANewView) {
    Prepared p;
    THierCube cube;
    TGridInfo view;
    view.SetCube(&cube);
    TChunkWriter w;
    TViewStateFile::Write(w, p.shop.cube, std::nullopt, std::nullopt, std::nullopt);
    TChunkReader r(w.bytes());
    view.ReadFromStream(r);
    EXPECT_TRUE(cube.Active());
    EXPECT_EQ(view.SummarySettings().Count(), 2);
    EXPECT_TRUE(view.SummarySettings().GetItem(1)->Visible());
    EXPECT_EQ(CaptionsOf(view.RowNodes()), (QStringList{"А", "Б", "Итого"}));
    // Absent items are written back absent.
    EXPECT_EQ(StreamOf(view), w.bytes());
}

TEST(ViewFile, OtherViewsOfTheCubeFollowAndDeepOpenPathsAreRefused) {
    Prepared p;
    const QByteArray stream = StreamOf(p.view);
    Shop shop({dgCol, dgRow, dgNone, dgNone});
    TGridInfo reader, other;
    reader.SetCube(&shop.cube);
    other.SetCube(&shop.cube);
    Recorder otherGrid;
    other.AddChart(&otherGrid);
    otherGrid.kinds.clear();
    TChunkReader r(stream);
    reader.ReadFromStream(r);
    // The other view lays out the new content afresh.
    EXPECT_EQ(otherGrid.kinds, std::vector<int>{kUpdateReset});
    EXPECT_EQ(CaptionsOf(other.RowNodes()), (QStringList{"А", "Б", "Итого"}));

    // Open label paths nested deeper than any label tree.
    TOpenDimNodes deep;
    TOpenDimNodes* level = &deep;
    for (int i = 0; i < TOpenDimNodes::kMaxDepth + 2; ++i) {
        TOpenDimNode* n = level->Add(nullptr, 0, i + 1, 0);
        n->Children = std::make_unique<TOpenDimNodes>();
        level = n->Children.get();
    }
    TChunkWriter w;
    deep.WriteToStream(w);
    TOpenDimNodes read;
    TChunkReader rd(w.bytes());
    EXPECT_THROW(read.ReadFromStream(rd), EStreamReadingError);
}

// Cube files: round trips, byte-identical rewrites, unknown items, refused
// versions, damaged input and saves that fail.
#include "cubefixture.h"

#include "olap/engine/cubeerrors.h"
#include "olap/engine/cubefile.h"
#include "olap/engine/cubenames.h"
#include "olap/engine/lzss.h"
#include "support/devicefiles.h"
#include "support/testfiles.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;
using namespace cubetest;
using dataset::ftFloat;
using dataset::ftInteger;
using dataset::ftString;

namespace {

// A cube with a lookup hierarchy (G), a text dimension with Cyrillic
// members (C), a flat integer dimension with a NULL member (N) and two facts.
struct SampleCube {
    // Declared before cube, so both datasets are built first and destroyed last; the cube keeps
    // pointers to them through SetDataSet and SetLookup.
    std::unique_ptr<dataset::TDataSet> facts = MakeDataSet(
        {{"G", ftInteger}, {"C", ftString}, {"N", ftInteger}, {"V", ftFloat}, {"Q", ftInteger}},
        {{4, "синий", 1, 1.5, 3},
         {5, "Красный", QVariant(), 3.0, 4},
         {3, "синий", 2, -2.25, 5},
         {2, "зелёный", 1, 10.0, 6},
         {4, "Зелёный", 2, QVariant(), 7}});
    std::unique_ptr<dataset::TDataSet> lookup = MakeDataSet(
        {{"ID", ftInteger}, {"NAME", ftString}, {"PARENT", ftInteger}},
        {{1, "Все товары", QVariant()}, {2, "Группа А", 1}, {3, "Группа Б", 1}, {4, "А-1", 2}, {5, "А-2", 2}});
    THierCube cube;

    // G, C and N become dimensions and V and Q facts. G gets the lookup, C a display name and the
    // column group, and all of this is set before SetActive(true) builds the cube.
    SampleCube() {
        Classify(cube, *facts, {"G", "C", "N"}, {"V", "Q"});
        SetLookup(cube, "G", lookup.get());
        cube.DimensionMap.FindByFieldName("C")->DisplayName = "Цвет";
        cube.DimensionMap.FindByFieldName("C")->DimGroup = dgCol;
        cube.SetActive(true);
    }
};

// Gives the cube's stream uncompressed and without view items; tests edit these bytes directly or
// compress them into a cube file.
QByteArray CubeStream(const THierCube& cube) {
    TChunkWriter w;
    cube.WriteToStream(w);
    return w.bytes();
}

// Writes the view-state items together with the cube; with the default empty items this is what
// SaveToFile stores before compression.
QByteArray ViewStream(const THierCube& cube, const TViewStateFile& items = TViewStateFile()) {
    TChunkWriter w;
    items.WriteToStream(cube, w);
    return w.bytes();
}

void ExpectSameCube(const THierCube& a, const THierCube& b) {
    // ASSERT_* inside this helper only returns from the helper: after a count mismatch the calling
    // test goes on with its own checks.
    ASSERT_EQ(a.Cache.DimensionCount(), b.Cache.DimensionCount());
    ASSERT_EQ(a.Cache.SummaryCount(), b.Cache.SummaryCount());
    for (int i = 0; i < a.Cache.DimensionCount(); ++i) {
        const TDimension& x = *a.GetDimension(i);
        const TDimension& y = *b.GetDimension(i);
        EXPECT_EQ(Captions(a, i), Captions(b, i));
        EXPECT_EQ(Ints(&x.IntegerValues()), Ints(&y.IntegerValues()));
        EXPECT_EQ(x.Captions == nullptr, y.Captions == nullptr);
        EXPECT_EQ(Ints(x.Parents.get()), Ints(y.Parents.get()));
        EXPECT_EQ(Ints(x.Levels.get()), Ints(y.Levels.get()));
        EXPECT_EQ(Ints(x.Roots.get()), Ints(y.Roots.get()));
        EXPECT_EQ(Ints(x.LeafCounts.get()), Ints(y.LeafCounts.get()));
        EXPECT_EQ(x.HierarchyBuilt, y.HierarchyBuilt);
        EXPECT_EQ(x.IsString, y.IsString);
        EXPECT_EQ(x.DimGroup, y.DimGroup);
        EXPECT_EQ(x.FieldName, y.FieldName);
        EXPECT_EQ(x.DisplayName, y.DisplayName);
        EXPECT_EQ(x.DimSumIndex, y.DimSumIndex);
        EXPECT_EQ(x.MaxLevel, y.MaxLevel);
    }
    for (int j = 0; j < a.Cache.SummaryCount(); ++j) {
        EXPECT_EQ((*a.Cache.Summaries)[size_t(j)]->FieldName, (*b.Cache.Summaries)[size_t(j)]->FieldName);
        EXPECT_EQ((*a.Cache.Summaries)[size_t(j)]->ValueKind(), (*b.Cache.Summaries)[size_t(j)]->ValueKind());
    }
    const TFactTable& s = *a.FactTable();
    const TFactTable& t = *b.FactTable();
    ASSERT_EQ(s.Count(), t.Count());
    // The fact tables are compared as raw bytes over Count() * RecordSize(), so every member index
    // and fact value must match exactly.
    EXPECT_EQ(QByteArray(s.data(), s.Count() * s.RecordSize()), QByteArray(t.data(), t.Count() * t.RecordSize()));
}

}  // namespace

TEST(CubeFile, SavedAndLoadedCubesAreTheSame) {
    SampleCube sample;
    QTemporaryDir dir;
    const QString path = dir.filePath("sample.hc");
    TViewStateFile().SaveToFile(sample.cube, path);
    THierCube loaded;
    int notified = 0;
    struct Client : TCubeClient {
        int* n;
        void CubeNotify(int, THierCube*) override { ++*n; }
    } client;
    client.n = &notified;
    loaded.AddGridInfo(&client);
    TViewStateFile file;
    file.LoadFromFile(loaded, path);
    EXPECT_TRUE(loaded.Active());
    EXPECT_EQ(notified, 1);  // the registration only: a view-state read does not notify
    ExpectSameCube(sample.cube, loaded);
    // The five rows give three members: the two capitalisations of green count as one, and the
    // lowercase spelling is the caption kept.
    EXPECT_EQ(Captions(loaded, 1), (QStringList{"зелёный", "Красный", "синий"}));
    EXPECT_EQ(loaded.GetDimension(2)->Captions, nullptr);  // written with flag 0, read as none
    // The NULL member of N comes first, with an empty caption, before 1 and 2.
    EXPECT_EQ(Captions(loaded, 2), (QStringList{"", "1", "2"}));
    // The loaded cube gives the same figures.
    auto a = ViewOver(sample.cube, {0, 1, 2});
    auto b = ViewOver(loaded, {0, 1, 2});
    for (int f = 0; f < kFunctionCount; ++f)
        for (const std::vector<int>& v : std::vector<std::vector<int>>{{-1, -1, -1}, {1, -1, -1}, {0, 2, -1}, {3, 2, 2}})
            EXPECT_EQ(std::isnan(Cell(*a, v, f)) ? 0.0 : Cell(*a, v, f), std::isnan(Cell(*b, v, f)) ? 0.0 : Cell(*b, v, f));
}

TEST(CubeFile, ObjectLengthsFollowTheFormat) {
    SampleCube sample;
    const auto length = [](const std::function<void(TChunkWriter&)>& write) {
        TChunkWriter w;
        write(w);
        return w.bytes().size();
    };
    const TDimension& g = *sample.cube.GetDimension(0);
    const qsizetype keys = length([&](TChunkWriter& w) { g.IntegerValues().WriteToStream(w); });
    // Each of G's 5 keys takes 4 bytes on top of a 26-byte frame: 26 + 20 = 46.
    EXPECT_EQ(keys, 26 + 5 * 4);
    const qsizetype values = length([&](TChunkWriter& w) { g.WriteValueArray(w); });
    // The value array adds 20 bytes around the key array: 20 + 46 = 66.
    EXPECT_EQ(values, 20 + keys);
    const qsizetype base = length([&](TChunkWriter& w) { g.WriteBaseRecord(w); });
    // The base record is 54 bytes of its own, one byte for each of its two one-character names,
    // and the value array: 54 + 1 + 1 + 66 = 122.
    EXPECT_EQ(base, 54 + 1 + 1 + values);  // names "G" and "G"
    qsizetype arrays = 0;
    for (const TIntegerArray* a : {g.Parents.get(), g.Levels.get(), g.LeafCounts.get(), g.Roots.get()})
        arrays += 26 + a->Count() * 4;
    // The children list starts with 8 bytes; each entry takes 12 bytes, plus a 26-byte framed
    // array of 4-byte items when that child list exists.
    qsizetype children = 8;
    for (const auto& c : *g.Children)
        children += 12 + (c ? 26 + c->Count() * 4 : 0);
    qsizetype captions = 0;
    for (const QString& c : *g.Captions)
        captions += c.size() + 2;
    EXPECT_EQ(length([&](TChunkWriter& w) { g.WriteToStream(w); }), 131 + captions + arrays + children + base);
    const qsizetype table = length([&](TChunkWriter& w) { sample.cube.FactTable()->WriteToStream(w); });
    // 24 bytes for the table, 26 for the framed record block, then 5 records of three 4-byte
    // members and two 8-byte facts: 24 + 26 + 140 = 190.
    EXPECT_EQ(table, 24 + 26 + 5 * (3 * 4 + 2 * 8));
    const qsizetype cache = length([&](TChunkWriter& w) { sample.cube.Cache.WriteToStream(w); });
    EXPECT_EQ(length([&](TChunkWriter& w) { sample.cube.WriteToStream(w); }), 44 + cache + table);
}

TEST(CubeFile, AFileReadAndWrittenAgainIsByteIdenticalWithItsViewItemsKept) {
    SampleCube sample;
    // View items this module does not parse: kept as they were read.
    TViewStateFile items;
    // The explicit length of 17 keeps the bytes after the embedded zero, which a plain C string
    // would drop.
    items.FactSettings = Int32(1) + QByteArray("fact settings \x01\x02\x00", 17);
    items.SavedViews = Int32(0);
    items.Layout = Int32(7) + QByteArray(100, '\xAB');
    QTemporaryDir dir;
    const QString first = dir.filePath("a.hc"), second = dir.filePath("b.hc");
    // The first file is written by hand as compressed view-stream bytes; SaveToFile must produce
    // the very same bytes for the last check to pass.
    ASSERT_TRUE(test::writeFile(first, CompressBytes(ViewStream(sample.cube, items))));
    THierCube cube;
    TViewStateFile read;
    read.LoadFromFile(cube, first);
    EXPECT_EQ(read.Layout, items.Layout);
    read.SaveToFile(cube, second);
    EXPECT_EQ(test::readFile(first), test::readFile(second));
}

TEST(CubeFile, UnknownItemsAreSkippedAndVersionsChecked) {
    SampleCube sample;
    // An unknown item right behind the cube's opener.
    const QByteArray unknown = Int32(0xC0AB) + Int32(5) + QByteArray("hello");
    THierCube cube;
    QByteArray plain = CubeStream(sample.cube);
    // Offset 4 puts the item right behind the cube's first four bytes, before any known item.
    plain.insert(4, unknown);
    TChunkReader r(plain);
    cube.LoadFromStream(r, true);
    ExpectSameCube(sample.cube, cube);

    for (qint32 version : {210, 211, 220, 221, 222, 300, 301}) {
        QByteArray old = CubeStream(sample.cube);
        const qsizetype at = old.indexOf(Int32(0xC001));
        // The four bytes 8 past the first occurrence of Int32(0xC001) are overwritten with each
        // refused version number.
        old.replace(at + 8, 4, Int32(version));
        THierCube refused;
        TChunkReader rr(old);
        EXPECT_EQ(FailureOf([&] { refused.LoadFromStream(rr, true); }),
                  QStringLiteral("Cannot read from the stream of an early version"));
        // A refused load must leave the cube inactive.
        EXPECT_FALSE(refused.Active());
    }
    // These versions must load without an exception.
    for (qint32 version : {305, 306, 400}) {
        QByteArray other = CubeStream(sample.cube);
        other.replace(other.indexOf(Int32(0xC001)) + 8, 4, Int32(version));
        THierCube accepted;
        TChunkReader rr(other);
        EXPECT_NO_THROW(accepted.LoadFromStream(rr, true)) << version;
    }
}

TEST(CubeFile, AnUnknownItemInsideADimensionIsSkipped) {
    SampleCube sample;
    TChunkWriter w;
    // A dimension object with an extra item between its own ones.
    const TDimension& d = *sample.cube.GetDimension(0);
    d.WriteToStream(w);
    QByteArray bytes = w.bytes();
    // The extra item has the same framing as one the reader knows: tag, length 3, then 3 payload
    // bytes.
    bytes.insert(4, Int32(0x5077) + Int32(3) + QByteArray("xyz"));
    TDimension read(0);
    TChunkReader r(bytes);
    read.ReadFromStream(r);
    read.Validate(0);
    // The read dimension must come out with the same captions and parents as the one written.
    EXPECT_EQ(read.Captions ? *read.Captions : QStringList(), *d.Captions);
    EXPECT_EQ(Ints(read.Parents.get()), Ints(d.Parents.get()));
}

TEST(CubeFile, DamagedStreamsRaiseTheStreamErrorAndLeaveTheCubeAsItWas) {
    SampleCube sample;
    SampleCube other;
    const QByteArray good = ViewStream(sample.cube);
    // Every truncation.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        // The reader sees only the first cut bytes of the good stream.
        TChunkReader r(good.constData(), cut);
        TViewStateFile file;
        try {
            file.ReadFromStream(other.cube, r);
            ADD_FAILURE() << "a stream cut at " << cut << " was read";
        } catch (const EStreamReadingError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Некорректные данные потока. Позиция "))) << cut;
        }
        ASSERT_TRUE(other.cube.Active());
        ASSERT_EQ(other.cube.FactTable()->Count(), 5);
    }
    // Random damage: either read or refused with an engine error, never a
    // crash (the sanitizer build runs this too).
    QRandomGenerator rng(77);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        const int flips = 1 + int(rng.bounded(4));
        for (int i = 0; i < flips; ++i)
            bad[qsizetype(rng.bounded(int(bad.size())))] = char(rng.bounded(256));
        THierCube cube;
        TChunkReader r(bad);
        TViewStateFile file;
        try {
            file.ReadFromStream(cube, r);
        } catch (const Exception&) {
            // When the read fails, the fresh cube must not have become active.
            EXPECT_FALSE(cube.Active());
        }
    }
}

TEST(CubeFile, InconsistentContentIsRefused) {
    struct Case {
        const char* name;
        std::function<void(THierCube&)> damage;
    };
    const Case cases[] = {
        {"parent cycle", [](THierCube& c) { c.GetDimension(0)->Parents->items()[0] = 3; }},
        {"parent out of range", [](THierCube& c) { c.GetDimension(0)->Parents->items()[2] = 17; }},
        {"wrong level", [](THierCube& c) { c.GetDimension(0)->Levels->items()[3] = 1; }},
        {"caption count", [](THierCube& c) { c.GetDimension(1)->Captions->removeLast(); }},
        {"keys out of order", [](THierCube& c) { std::swap(c.GetDimension(2)->IntegerValues().items()[0], c.GetDimension(2)->IntegerValues().items()[1]); }},
        {"member out of range", [](THierCube& c) { c.FactTable()->SetDimAt(2, 1, 3); }},
        {"negative member", [](THierCube& c) { c.FactTable()->SetDimAt(0, 0, -1); }},
    };
    for (const Case& c : cases) {
        SampleCube sample;
        // Writing accepts each damaged cube; the refusal has to come from the reader checking what
        // it loads.
        c.damage(sample.cube);
        const QByteArray stream = CubeStream(sample.cube);
        SampleCube target;
        TChunkReader r(stream);
        EXPECT_THROW(target.cube.LoadFromStream(r, true), EStreamReadingError) << c.name;
        // The target was active with three members in dimension 1, and a refused load must leave
        // them in place.
        EXPECT_EQ(target.cube.GetDimension(1)->GetMemberCount(), 3) << c.name;
    }
}

TEST(CubeFile, CaptionsWithLineBreaksKeepTheirPlaces) {
    SampleCube sample;
    (*sample.cube.GetDimension(1)->Captions)[0] = QStringLiteral("две\r\nстроки");
    (*sample.cube.GetDimension(0)->Captions)[1] = QStringLiteral("a\nb");
    THierCube loaded;
    const QByteArray stream = CubeStream(sample.cube);
    TChunkReader r(stream);
    loaded.LoadFromStream(r, false);
    // Each line-break character becomes one space, so "\r\n" gives two spaces, and the other
    // captions keep their positions.
    EXPECT_EQ(Captions(loaded, 1), (QStringList{"две  строки", "Красный", "синий"}));
    EXPECT_EQ(loaded.GetDimension(0)->GetMemberCaption(1), QStringLiteral("a b"));
    EXPECT_EQ(loaded.GetDimension(0)->GetMemberCaption(2), QStringLiteral("Группа Б"));
}

// The file keeps its texts in Windows-1251. What that code page holds is
// stored as it is; a name it cannot hold fails the save, naming the name
// and the character, and the old file stays as it was.
TEST(CubeFile, NamesTheCodePageLacksFailTheSaveAndKeepTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("names.hc");
    {
        SampleCube sample;
        (*sample.cube.GetDimension(1)->Captions)[0] = QStringLiteral("№ 5 — «100 €» ёЁ");
        TViewStateFile().SaveToFile(sample.cube, path);
        THierCube loaded;
        TViewStateFile().LoadFromFile(loaded, path);
        EXPECT_EQ(Captions(loaded, 1)[0], QStringLiteral("№ 5 — «100 €» ёЁ"));
    }
    const QByteArray before = test::readFile(path);
    // Shared tail of every refusal message; each case adds the name, its owner and the offending
    // character.
    const QString lacks = QStringLiteral(" нельзя сохранить в файле куба: в его кодовой странице Windows-1251 нет символа ");
    // 150 characters plus an emoji: the message shows only the first 100 characters followed by an
    // ellipsis.
    const QString longName = QString(150, QChar(u'я')) + QStringLiteral("🎉");
    const struct {
        std::function<void(THierCube&)> change;
        QString message;
    } cases[] = {
        {[](THierCube& c) { (*c.GetDimension(1)->Captions)[1] = QStringLiteral("🚀 Ракета"); },
         "Элемент «🚀 Ракета» измерения «Цвет»" + lacks + "«🚀» (U+1F680)"},
        // two members that would both have come back as "??"
        {[](THierCube& c) {
             (*c.GetDimension(1)->Captions)[0] = QStringLiteral("??");
             (*c.GetDimension(1)->Captions)[2] = QStringLiteral("🎉");
         },
         "Элемент «🎉» измерения «Цвет»" + lacks + "«🎉» (U+1F389)"},
        {[](THierCube& c) { (*c.GetDimension(0)->Captions)[1] = QStringLiteral("Группа 色"); },
         "Элемент «Группа 色» измерения «G»" + lacks + "«色» (U+8272)"},
        {[](THierCube& c) { c.GetDimension(1)->DisplayName = QStringLiteral("Цвет ✓"); },
         "Название «Цвет ✓» поля «C»" + lacks + "«✓» (U+2713)"},
        {[](THierCube& c) { (*c.GetDimension(1)->Captions)[1] = QString(QChar(0xD83D)) + QStringLiteral("x"); },
         // half a pair cannot be shown: the message (UTF-8) has "?" for it
         "Элемент «?x» измерения «Цвет»" + lacks + "U+D83D"},
        {[&longName](THierCube& c) { (*c.GetDimension(1)->Captions)[1] = longName; },
         "Элемент «" + longName.left(100) + "…» измерения «Цвет»" + lacks + "«🎉» (U+1F389)"},
    };
    for (const auto& c : cases) {
        SampleCube sample;
        c.change(sample.cube);
        EXPECT_EQ(FailureOf([&] { TViewStateFile().SaveToFile(sample.cube, path); }), c.message);
        // After each refused save the file on disk must be byte-identical to the one saved before.
        EXPECT_EQ(test::readFile(path), before) << c.message.toStdString();
    }
}

TEST(CubeFile, SavingFailuresLeaveTheOldFile) {
    SampleCube sample;
    QTemporaryDir dir;
    const QString path = dir.filePath("keep.hc");
    TViewStateFile().SaveToFile(sample.cube, path);
    const QByteArray before = test::readFile(path);
    sample.cube.SetActive(false);
    // Saving an inactive cube through the file fails with CubeMessage(25). Writing it straight to
    // a stream fails with its own message.
    EXPECT_EQ(FailureOf([&] { TViewStateFile().SaveToFile(sample.cube, path); }), CubeMessage(25));
    TChunkWriter w;
    EXPECT_EQ(FailureOf([&] { sample.cube.WriteToStream(w); }), QStringLiteral("Невозможно сохранить не активный куб"));
    EXPECT_EQ(test::readFile(path), before);
    // A target that cannot be written fails loudly, with its name and the
    // reason; a device is never replaced by a file.
    SampleCube active;
    const QString folder = dir.filePath("folder.hc");
    QDir().mkpath(folder);
    // A character device under the temporary directory; writing to it fails for lack of space.
    const QString full = test::fullDevice(dir.path());
    const struct {
        QString target;
        QString reason;
    } cases[] = {{folder, QStringLiteral("Это папка, а не файл")},
                 {full, QStringLiteral("На диске не осталось места")}};
    for (const auto& c : cases) {
        try {
            TViewStateFile().SaveToFile(active.cube, c.target);
            ADD_FAILURE() << "no error for " << c.target.toStdString();
        } catch (const ECubeError& e) {
            // The message names the target path and the reason the write failed.
            EXPECT_EQ(e.message(), QStringLiteral("Невозможно записать файл %1: %2").arg(c.target, c.reason));
        }
    }
    EXPECT_TRUE(test::isCharDevice(full));
}

TEST(CubeFile, ActivateFromFileReadsACubeFile) {
    SampleCube sample;
    QTemporaryDir dir;
    const QString path = dir.filePath("cube.bin");
    // A cube file is the compressed bare cube stream, without the view items that SaveToFile adds.
    ASSERT_TRUE(test::writeFile(path, CompressBytes(CubeStream(sample.cube))));
    THierCube cube;
    std::vector<int> codes;
    struct Client : TCubeClient {
        std::vector<int>* codes;
        void CubeNotify(int code, THierCube*) override { codes->push_back(code); }
    } client;
    client.codes = &codes;
    cube.AddGridInfo(&client);
    cube.ActivateFromFile = true;
    cube.FileName = dir.filePath("missing.bin");
    // A missing file makes activation throw and leaves the cube inactive.
    EXPECT_THROW(cube.SetActive(true), ECubeError);
    EXPECT_FALSE(cube.Active());
    cube.FileName = path;
    cube.SetActive(true);
    EXPECT_TRUE(cube.Active());
    // The failed attempt and the successful one together send exactly the codes 2 then 3 to the
    // registered client.
    EXPECT_EQ(codes, (std::vector<int>{2, 3}));
    ExpectSameCube(sample.cube, cube);
    // A view-state file is no cube file.
    const QString view = dir.filePath("view.hc");
    TViewStateFile().SaveToFile(sample.cube, view);
    THierCube wrong;
    // A file saved by SaveToFile holds view items as well, and LoadFromFile refuses it with a
    // stream error.
    EXPECT_THROW(wrong.LoadFromFile(view), EStreamReadingError);
}

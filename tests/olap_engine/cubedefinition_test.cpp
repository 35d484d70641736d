// The cube definition text: the writer's order and forms, reading back
// what was written, and the forgiving reader (letter case, blanks,
// comments, missing sections, bad numbers).
#include "olap/engine/cubedefinition.h"

#include "platform/ini/inifile.h"
#include "support/devicefiles.h"

#include <QFile>
#include <QStringConverter>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace tamsel;
using namespace tamsel::olap;

#include "support/qtprint.h"

namespace {

// Section names of a text in order.
QStringList sectionsOf(const QString& text) {
    // Splits on CRLF and takes each line starting with '[' minus its first and last character as a
    // section name.
    QStringList out;
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        if (line.startsWith('['))
            out << line.mid(1, line.size() - 2);
    return out;
}

// The lines of one section of a text, as written.
QStringList linesOf(const QString& text, const QString& section) {
    const QStringList all = text.split(QStringLiteral("\r\n"));
    // -1 when the section is missing; the loop condition then yields an empty list.
    const qsizetype at = all.indexOf('[' + section + ']');
    QStringList out;
    // Collects lines after the header up to the first empty line, which ends each written section.
    for (qsizetype i = at + 1; at >= 0 && i < all.size() && !all[i].isEmpty(); ++i)
        out << all[i];
    return out;
}

TCubeFieldDef field(const QString& name, int role, const QString& title = QString(),
                    const QString& type = QStringLiteral("Integer")) {
    TCubeFieldDef f;
    f.FieldName = name;
    // Title is set only for a non-null title, so the default call leaves it unset.
    if (!title.isNull())
        f.Title = title;
    f.VidField = role;
    f.TypeField = type;
    return f;
}

// One source, a row, a column and a fact source with the plain sum.
TCubeDefinition smallDefinition() {
    TCubeDefinition d;
    // Empty key, IsMain 1 and a description, which is written as Descr.
    d.DataSources.push_back({QString(), QStringLiteral("SALES"), 1, QStringLiteral("продажи")});
    d.Fields.push_back(field("REGION", frRow, QStringLiteral("Регион"), QStringLiteral("String")));
    d.Fields.push_back(field("MONTH", frColumn, QStringLiteral("Месяц")));
    d.Fields.push_back(field("AMOUNT", frFact, QStringLiteral("Сумма продаж"), QStringLiteral("Float")));
    TCubeFactDef fact;
    fact.Caption = QStringLiteral("Сумма продаж");
    fact.Name = QStringLiteral("amount");
    // Function 0 with sub-function 0 and an empty format; the writer numbers both from 1, giving
    // FACT_0_FORMULA_1 and SUBFORMULA_1.
    fact.Functions.push_back({0, {{0, QString()}}});
    d.Facts.push_back(fact);
    return d;
}

// Everything the text can hold, none of it at its default.
TCubeDefinition richDefinition() {
    TCubeDefinition d = smallDefinition();
    d.DataSources.push_back({QString(), QStringLiteral("REGIONS"), 0, QString()});
    TCubeFieldDef region = field("REGION_ID", frFilter, QStringLiteral("Область"));
    region.LookupDbName = QStringLiteral("REGIONS");
    region.LookupId = QStringLiteral("ID");
    region.LookupIdParent = QStringLiteral("IDPARENT");
    region.LookupName = QStringLiteral("NAME");
    d.Fields.insert(d.Fields.begin(), region);
    // A calculated field with no title, so Title stays unset.
    TCubeFieldDef calc = field("NOTE", frNone, QString(), QStringLiteral("String"));
    calc.IsCalc = 1;
    d.Fields.insert(d.Fields.begin(), calc);
    // Functions 0, 2 and 10 are written as FACT_0_FORMULA_1, _3 and _11; sub-functions 0 and 3 as
    // SUBFORMULA_1 and _4.
    d.Facts[0].Functions = {{0, {{0, QStringLiteral("0.00")}, {3, QStringLiteral("0.0\"%\"")}}},
                            {2, {{0, QString()}}},
                            {10, {{8, QStringLiteral("#,##0")}}}};
    TCubeFactDef user;
    user.Caption = QStringLiteral("Доля = часть");
    user.Name = QStringLiteral("ДОЛЯ");
    user.Formula = QStringLiteral("\"Сумма продаж\".\"Среднее\" / 2");
    user.IsUser = true;
    user.Functions.push_back({0, {{0, QString()}}});
    d.Facts.push_back(user);
    TCubeVisual& v = d.Visual;
    v.ColorFontNotUsed = true;
    v.TemplateUse = true;
    v.WordWrap = true;
    v.TemplateName = QStringLiteral("42");
    v.Normal = false;
    v.XP = true;
    v.HighestIsHot = false;
    v.HighestIsCold = true;
    for (int i = 0; i < kCubeColorCount; ++i) {
        // A different colour in each slot, with every other slot marked default.
        v.Colors[size_t(i)] = 0x102030 + i;
        v.ColorDefault[size_t(i)] = i % 2 == 0;
    }
    for (int i = 0; i < kCubeFontCount; ++i) {
        // Style i * 5 gives font 1 the style 5, written as "fsBold,fsUnderline".
        v.Fonts[size_t(i)] = {QStringLiteral("Arial %1").arg(i), 0x0000FF + i, -13 - i, quint8(i * 5)};
        v.FontDefault[size_t(i)] = i == 2;
    }
    return d;
}

}  // namespace

TEST(CubeDefinitionText, SmallDefinitionHasElevenSectionsInWriterOrder) {
    const QString text = CubeDefinitionText(smallDefinition());
    // The list of sources comes first, then each source's section, then the field list and each
    // field, the fact list and each fact with its formula list and formulas, and the look last.
    EXPECT_EQ(sectionsOf(text),
              QStringList({"CUBE_DATASET", "DATASET_1", "CUBE_FIELD", "FIELD_1", "FIELD_2", "FIELD_3", "CUBE_FACT",
                           "FACT_0", "FACT_0_FORMULA", "FACT_0_FORMULA_1", "CUBE_VISUAL"}));
    // Every field key is written, even the empty lookup ones.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[CUBE_DATASET]\r\nDATASET_1=SALES\r\n\r\n"
                                               "[DATASET_1]\r\nIsMain=1\r\nDescr=продажи\r\n\r\n"
                                               "[CUBE_FIELD]\r\nFIELD_1=REGION\r\nFIELD_2=MONTH\r\nFIELD_3=AMOUNT\r\n\r\n"
                                               "[FIELD_1]\r\nTitle=Регион\r\nLOOKUPDBNAME=\r\nLOOKUPID=\r\n"
                                               "LOOKUPIDPARENT=\r\nLOOKUPNAME=\r\nIsCalc=0\r\nVidField=2\r\n"
                                               "TypeField=String\r\n\r\n")))
        << qPrintable(text);
    EXPECT_EQ(linesOf(text, "CUBE_FACT"), QStringList({"FACT_0=Сумма продаж"}));
    // The fact name is written in upper case: "amount" becomes "AMOUNT".
    EXPECT_EQ(linesOf(text, "FACT_0"),
              QStringList({"NAME=AMOUNT", "DISPLAYNAME=Сумма продаж", "FORMULA=", "ISUSER=0"}));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA"), QStringList({"FACT_0_FORMULA_1=Сумма"}));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA_1"), QStringList({"SUBFORMULA_1="}));
    // The look keys in the writer's order.
    const QStringList visual = linesOf(text, "CUBE_VISUAL");
    // Look keys in blocks: 8 flags, 7 colour panels, 4 fonts of 4 keys each (from index 15), 4
    // more colours (from 31), then 15 Cb flags (from 35).
    ASSERT_EQ(visual.size(), 8 + 7 + 16 + 4 + 15);
    EXPECT_EQ(visual.mid(0, 9),
              QStringList({"ColorFontNotUsedCb=0", "TEMPLATEUSE=0", "WordWrapCB=0", "TEMPLATENAME=", "rbNormal=1",
                           "rbXP=0", "rbHighestIsHot=1", "rbHighestIsCold=0", "BackgroundColorPanel=-16777201"}));
    EXPECT_EQ(visual[12], "DataColorPanel=-16777211");
    EXPECT_EQ(visual.mid(15, 4), QStringList({"CaptionFontPanel_NAME=MS Sans Serif", "CaptionFontPanel_COLOR=-16777208",
                                              "CaptionFontPanel_HEIGHT=-11", "CaptionFontPanel_STYLE="}));
    EXPECT_EQ(visual[31], "SubTotalCellColorPn=-16777211");
    EXPECT_EQ(visual[35], "BackgroundColorCb=0");
    EXPECT_EQ(visual[42], "CaptionFontCb=0");
    EXPECT_EQ(visual.last(), "ExpandableNodeFontColorCb=0");
    EXPECT_TRUE(text.endsWith(QStringLiteral("ExpandableNodeFontColorCb=0\r\n\r\n")));
}

TEST(CubeDefinitionText, ReadingWhatWasWrittenGivesItBackAndTheSameText) {
    const TCubeDefinition d = richDefinition();
    const QString text = CubeDefinitionText(d);
    TCubeDefinition back = ReadCubeDefinition(text);
    // Keys are what the list lines were; the writer numbers anew.
    EXPECT_EQ(back.DataSources[0].Key, "DATASET_1");
    EXPECT_EQ(back.DataSources[1].Key, "DATASET_2");
    for (auto& s : back.DataSources)
        s.Key.clear();
    TCubeDefinition expected = d;
    // The name was written upper case, so it reads back that way.
    expected.Facts[0].Name = QStringLiteral("AMOUNT");
    // Title= is always written, so an unset title reads back as an empty but set one.
    expected.Fields[0].Title = QString();  // always written, so read back as set
    EXPECT_EQ(back.DataSources, expected.DataSources);
    EXPECT_EQ(back.Fields, expected.Fields);
    EXPECT_EQ(back.Facts, expected.Facts);
    EXPECT_EQ(back.Visual, expected.Visual);
    // Writing the read-back definition reproduces the first text exactly.
    EXPECT_EQ(CubeDefinitionText(back), text);
    // The caption holds "=": everything after the first one is the value.
    EXPECT_EQ(back.Facts[1].Caption, QStringLiteral("Доля = часть"));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA"),
              QStringList({"FACT_0_FORMULA_1=Сумма", "FACT_0_FORMULA_3=Среднее", "FACT_0_FORMULA_11=Медиана"}));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA_1"), QStringList({"SUBFORMULA_1=0.00", "SUBFORMULA_4=0.0\"%\""}));
    // Font keys start at 15 with four per font, so 15 + 4 + 3 is the second font's STYLE key.
    EXPECT_EQ(linesOf(text, "CUBE_VISUAL")[15 + 4 * 1 + 3], "LabelFontPanel_STYLE=fsBold,fsUnderline");
}

TEST(CubeDefinitionText, WriterNormalisesWhatTheReadersExpect) {
    TCubeDefinition d;
    // A two-line title and a blank type.
    TCubeFieldDef f = field("X", frRow, QStringLiteral("две\r\nстроки"), QStringLiteral("  "));
    d.Fields.push_back(f);
    TCubeFactDef fact;
    fact.Caption = QStringLiteral("Факт");
    // Trimmed and upper-cased, giving "QTY_Кол": the Cyrillic letters keep their case.
    fact.Name = QStringLiteral("  qty_Кол \t");
    fact.Formula = QStringLiteral("1 +\n2");
    // Out of order, repeated, empty and out-of-range entries.
    fact.Functions = {{4, {{2, "b"}, {0, "a"}, {2, "again"}}}, {1, {}}, {0, {{9, "x"}}}, {11, {{0, ""}}}, {0, {{5, "c"}}}};
    d.Facts.push_back(fact);
    const QString text = CubeDefinitionText(d);
    // A blank type reads back as "Unknown".
    EXPECT_EQ(ReadCubeDefinition(text).Fields[0].TypeField, "Unknown");
    EXPECT_TRUE(linesOf(text, "FIELD_1").contains("Title=две строки"));
    // Line breaks in the formula become spaces, as they do in titles.
    EXPECT_EQ(linesOf(text, "FACT_0").mid(0, 3), QStringList({"NAME=QTY_Кол", "DISPLAYNAME=Факт", "FORMULA=1 + 2"}));
    // Ascending functions, each once; one without a sub-function (or with
    // only invalid ones) is not written.
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA"), QStringList({"FACT_0_FORMULA_1=Сумма", "FACT_0_FORMULA_5=Макс"}));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA_1"), QStringList({"SUBFORMULA_6=c"}));
    EXPECT_EQ(linesOf(text, "FACT_0_FORMULA_5"), QStringList({"SUBFORMULA_1=a", "SUBFORMULA_3=b"}));
}

TEST(CubeDefinitionText, ReaderIgnoresCaseBlanksCommentsAndLinesBeforeTheFirstSection) {
    const QString text = QStringLiteral(
        "stray=line before any section\n"
        "  [cube_dataset]  \n"
        "; a comment=not a key\n"
        "\n"
        "  ds_a = SALES  \n"
        "ds_b=OTHER\n"
        "[DS_A]\n"
        "ismain=0\n"
        "[ds_b]\n"
        "ISMAIN=1\n"
        "[Cube_Field]\n"
        "f1=REGION\n"
        "f2=QTY\n"
        "[F1]\n"
        "title=Регион\n"
        "vidfield=3\n"
        "lookupdbname=REG\n"
        "[f2]\n"
        "VIDFIELD=4\n"
        "[cube_fact]\n"
        "x=Количество\n"
        "[X]\n"
        "name=QTY\n"
        "isuser=7\n"
        "[x_formula]\n"
        "X_Formula_02=whatever\n"
        "[X_FORMULA_02]\n"
        "subformula_9=0\n"
        "SUBFORMULA_+3=#\n"
        "[cube_visual]\n"
        "wordwrapcb=1\n"
        "rbnormal=x\n"
        "captionfontpanel_style=fsItalic, fsBold,FSUNDERLINE,fsStrikeout\n");
    // Section names and keys match in any case, blanks around them are trimmed, ';' lines are
    // comments, and lines before the first section are skipped.
    const TCubeDefinition d = ReadCubeDefinition(text);
    ASSERT_EQ(d.DataSources.size(), 2u);
    EXPECT_EQ(d.DataSources[0].Name, "SALES");
    EXPECT_EQ(d.DataSources[0].IsMain, 0);
    EXPECT_EQ(d.DataSources[1].IsMain, 1);
    ASSERT_EQ(d.Fields.size(), 2u);
    EXPECT_EQ(d.Fields[0].Title, QString("Регион"));
    // vidfield=3 reads as frColumn.
    EXPECT_EQ(d.Fields[0].VidField, frColumn);
    EXPECT_EQ(d.Fields[0].LookupDbName, "REG");
    // A field without Title: unset, so each reader picks its own default.
    EXPECT_FALSE(d.Fields[1].Title.has_value());
    EXPECT_EQ(d.Fields[1].TitleOr("QTY"), "QTY");
    EXPECT_EQ(d.Fields[1].TypeField, "Unknown");
    ASSERT_EQ(d.Facts.size(), 1u);
    EXPECT_TRUE(d.Facts[0].IsUser);  // any non-zero integer
    ASSERT_EQ(d.Facts[0].Functions.size(), 1u);
    // "X_Formula_02" parses as 2, one-based, so the index is 1.
    EXPECT_EQ(d.Facts[0].Functions[0].Index, 1);
    EXPECT_EQ(d.Facts[0].Functions[0].SubFunctions,
              (std::vector<TCubeSubFormatDef>{{8, "0"}, {2, "#"}}));
    EXPECT_TRUE(d.Visual.WordWrap);
    EXPECT_TRUE(d.Visual.Normal);  // not an integer: the default
    // Italic before bold still gives both; other letter case is ignored.
    EXPECT_EQ(d.Visual.Fonts[vfCaption].Style, fsBold | fsItalic);
}

TEST(CubeDefinitionText, EmptyAndSparseTextsTakeTheDefaults) {
    TCubeVisual start;
    start.WordWrap = true;
    start.Fonts[vfLabel].Name = QStringLiteral("Courier");
    // The second argument is the starting look; an empty text returns it unchanged.
    const TCubeDefinition empty = ReadCubeDefinition(QString(), start);
    EXPECT_TRUE(empty.DataSources.empty() && empty.Fields.empty() && empty.Facts.empty());
    EXPECT_EQ(empty.Visual, start);
    // List lines whose detail sections are missing read with all defaults.
    const TCubeDefinition sparse =
        ReadCubeDefinition(QStringLiteral("[CUBE_DATASET]\nD=S\n[CUBE_FIELD]\nF=A\n[CUBE_FACT]\nK=Факт\n"));
    EXPECT_EQ(sparse.DataSources[0].IsMain, 0);
    EXPECT_EQ(sparse.Fields[0].VidField, frNone);
    EXPECT_EQ(sparse.Facts[0].Caption, "Факт");
    EXPECT_FALSE(sparse.Facts[0].IsUser);
    EXPECT_TRUE(sparse.Facts[0].Functions.empty());
}

TEST(CubeDefinitionText, FunctionNumbersMustBeIntegersAndInRange) {
    struct Case {
        const char* functionKey;
        const char* subKey;
        const char* error; // the reading's error, when it fails
        size_t functions;
        size_t subs;
    };
    // A function or sub number that is not an integer, including an empty one, throws
    // EDefinitionError naming the value and key. Integers out of range are dropped silently:
    // functions 1..11, subs 1..9.
    const Case cases[] = {
        {"K_FORMULA_1", "SUBFORMULA_1", nullptr, 1, 1},
        {"K_FORMULA_x", "SUBFORMULA_1", "Описание куба: 'x' не является целым числом (ключ K_FORMULA_x).", 0, 0},
        {"K_FORMULA_", "SUBFORMULA_1", "Описание куба: '' не является целым числом (ключ K_FORMULA_).", 0, 0},
        {"K_FORMULA_1", "SUBFORMULA_one", "Описание куба: 'one' не является целым числом (ключ SUBFORMULA_one).", 0, 0},
        {"K_FORMULA_12", "SUBFORMULA_1", nullptr, 0, 0},  // outside 1..11: ignored
        {"K_FORMULA_0", "SUBFORMULA_1", nullptr, 0, 0},
        {"K_FORMULA_11", "SUBFORMULA_10", nullptr, 1, 0},  // outside 1..9: ignored
        {"K_FORMULA_11", "SUBFORMULA_0", nullptr, 1, 0},
    };
    for (const Case& c : cases) {
        // %1 is used both as the list line's key and as the name of its detail section.
        const QString text = QStringLiteral("[CUBE_FACT]\nK=F\n[K_FORMULA]\n%1=Сумма\n[%1]\n%2=0\n")
                                 .arg(QLatin1String(c.functionKey), QLatin1String(c.subKey));
        SCOPED_TRACE(c.functionKey + std::string(" ") + c.subKey);
        if (c.error) {
            try {
                ReadCubeDefinition(text);
                ADD_FAILURE() << "no error";
            } catch (const EDefinitionError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
            continue;
        }
        const TCubeDefinition d = ReadCubeDefinition(text);
        // ASSERT stops the whole test at the first case that differs.
        ASSERT_EQ(d.Facts[0].Functions.size(), c.functions);
        if (c.functions) {
            EXPECT_EQ(d.Facts[0].Functions[0].SubFunctions.size(), c.subs);
        }
    }
}

TEST(CubeDefinitionText, FontStyleLists) {
    // Items match exact spelling and case only: "fsbold" and "bold" are ignored, and empty items
    // are skipped.
    const std::pair<const char*, quint8> cases[] = {
        {"", 0},
        {"fsBold", fsBold},
        {"fsItalic,fsBold", fsBold | fsItalic},
        {"fsStrikeOut,fsUnderline", fsUnderline | fsStrikeOut},
        {"fsbold,fsItalic", fsItalic},
        {"bold,,fsUnderline,", fsUnderline},
    };
    for (const auto& [text, style] : cases)
        EXPECT_EQ(CubeFontStyleFromText(QString::fromUtf8(text)), style) << text;
    // The writer uses a fixed order regardless of the bits' order in the call.
    EXPECT_EQ(CubeFontStyleText(fsItalic | fsBold | fsStrikeOut), "fsBold,fsItalic,fsStrikeOut");
    EXPECT_EQ(CubeFontStyleText(0), "");
}

TEST(CubeDefinitionText, FilesRoundTripAndOldFilesInWindows1251Read) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cube.hct");
    const TCubeDefinition d = richDefinition();
    SaveCubeDefinitionFile(d, path);
    const QString text = LoadCubeDefinitionFile(path);
    // Both sides go through the writer, so the comparison is on the normalised text.
    EXPECT_EQ(CubeDefinitionText(ReadCubeDefinition(text)), CubeDefinitionText(d));

    const QString old = dir.filePath("old.hct");
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An older file written in windows-1251; the loader must still read its Cyrillic caption.
        auto encode = QStringEncoder("windows-1251");
        f.write(encode(QStringLiteral("[CUBE_FACT]\r\nFACT_0=Выручка\r\n")));
    }
    EXPECT_EQ(ReadCubeDefinition(LoadCubeDefinitionFile(old)).Facts[0].Caption, "Выручка");
    // Failures name the file and give the system's reason in Russian; a
    // device that takes nothing stays a device.
    const QString full = test::fullDevice(dir.path());
    const struct {
        std::function<void()> call;
        QString message;
    } failures[] = {
        {[&] { LoadCubeDefinitionFile(dir.filePath("missing.hct")); },
         "Не удалось открыть файл " + dir.filePath("missing.hct") + ": Нет такого файла или папки"},
        {[&] { SaveCubeDefinitionFile(d, dir.filePath("no/such/folder/x.hct")); },
         "Не удалось записать файл " + dir.filePath("no/such/folder/x.hct") + ": Нет такого файла или папки"},
        {[&] { SaveCubeDefinitionFile(d, full); }, "Не удалось записать файл " + full + ": На диске не осталось места"},
    };
    for (const auto& f : failures) {
        try {
            f.call();
            ADD_FAILURE() << "no error: " << f.message.toStdString();
        } catch (const EDefinitionError& e) {
            EXPECT_EQ(e.message(), f.message);
        }
    }
    // The failed save must not replace the device with a regular file.
    EXPECT_TRUE(test::isCharDevice(full));
}

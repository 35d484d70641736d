// The look a cube window takes from a definition: own section, borrowed
// templates (chains, missing ones, failures, cycles) and the "take the
// default" switches.
#include "olap/engine/cubelook.h"

#include "platform/ini/inifile.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

using namespace tamsel;
using namespace tamsel::olap;

namespace {

ini::IniFile iniOf(const QString& text) {
    ini::IniFile ini;
    ini.setText(text);
    return ini;
}

// A look section with word wrap, XP style, cold scheme and a background
// colour; borrowing when templateId is given.
QString section(int background, const QString& templateName = QString(), bool use = false) {
    return QStringLiteral("[CUBE_VISUAL]\nTEMPLATEUSE=%1\nTEMPLATENAME=%2\nWordWrapCB=1\nrbNormal=0\nrbXP=1\n"
                          "rbHighestIsHot=0\nrbHighestIsCold=1\nBackgroundColorPanel=%3\n")
        .arg(use ? 1 : 0)
        .arg(templateName)
        .arg(background);
}

struct Store {
    std::map<int, QString> texts;
    std::vector<int> asked;
    TCubeTemplateFetcher fetcher() {
        return [this](int id) {
            asked.push_back(id);
            if (id == 13)
                throw std::runtime_error("database gone");
            auto it = texts.find(id);
            return it == texts.end() ? QStringLiteral("--NONE--") : it->second;
        };
    }
};

TCubeLookDefaults defaults() {
    TCubeLookDefaults d;
    d.StandardFont = {QStringLiteral("Tahoma"), 0x333333, -12, fsItalic};
    return d;
}

}  // namespace

TEST(CubeLook, OwnSectionWhenNoTemplateIsUsable) {
    Store store;
    struct Case {
        const char* name;
        bool use;
        int expectAsked;  // -1: nothing fetched
    };
    const Case cases[] = {{"", true, -1}, {"-1", true, -1}, {"7", false, -1}, {"7", true, 7}, {"abc", true, -1}};
    for (const Case& c : cases) {
        store.asked.clear();
        TCubeLook look;
        ApplyCubeLook(iniOf(section(111, c.name, c.use)), look, defaults(), store.fetcher());
        SCOPED_TRACE(c.name);
        EXPECT_EQ(look.Colors[vcBackground], 111);
        EXPECT_TRUE(look.WordWrap);
        EXPECT_EQ(look.Style, gsXP);
        EXPECT_EQ(look.Schema, csHighestIsCold);
        EXPECT_EQ(store.asked, c.expectAsked < 0 ? std::vector<int>{} : std::vector<int>{c.expectAsked});
    }
}

TEST(CubeLook, BorrowedTemplatesAreFollowedAlongTheChain) {
    Store store;
    store.texts[5] = section(555, "6", true);
    store.texts[6] = QStringLiteral("[CUBE_VISUAL]\nBackgroundColorPanel=666\nrbNormal=0\nrbXP=1\n");
    TCubeLook look;
    look.Colors[vcData] = 42;
    ApplyCubeLook(iniOf(section(111, "5", true)), look, defaults(), store.fetcher(), 1);
    EXPECT_EQ(store.asked, (std::vector<int>{5, 6}));
    // Only the last template's section applies; keys it lacks keep the look.
    EXPECT_EQ(look.Colors[vcBackground], 666);
    EXPECT_EQ(look.Colors[vcData], 42);
    EXPECT_FALSE(look.WordWrap);
    EXPECT_EQ(look.Style, gsXP);
    EXPECT_EQ(look.Schema, csHighestIsHot);
}

TEST(CubeLook, FailingOrCyclicBorrowingFallsBackToOwnSectionWithoutColours) {
    Store store;
    store.texts[5] = section(555, "6", true);
    store.texts[6] = section(666, "5", true);  // back to 5
    store.texts[8] = section(888, "1", true);  // back to the definition itself
    for (const int id : {13, 5, 8}) {
        store.asked.clear();
        TCubeLook look;
        look.Colors[vcBackground] = 7;
        ApplyCubeLook(iniOf(section(111, QString::number(id), true)), look, defaults(), store.fetcher(), 1);
        SCOPED_TRACE(id);
        EXPECT_LE(store.asked.size(), 3u);
        EXPECT_TRUE(look.WordWrap);
        EXPECT_EQ(look.Style, gsXP);
        if (id == 13) {
            EXPECT_EQ(look.Colors[vcBackground], 7);  // the own section, colours not used
        }
    }
    // In a cycle the template where it closes falls back: 5 -> 6 -> 5 is
    // cut at 6, which applies its own section without colours.
    TCubeLook look;
    ApplyCubeLook(iniOf(section(111, "5", true)), look, defaults(), store.fetcher(), 1);
    EXPECT_EQ(look.Colors[vcBackground], TCubeLook().Colors[vcBackground]);
}

TEST(CubeLook, DefaultSwitchesAndUnusedColours) {
    const QString text = QStringLiteral(
        "[CUBE_VISUAL]\n"
        "BackgroundColorPanel=1\nDataColorPanel=2\nSubTotalFontColorPn=3\nGridLineColorPanel=4\n"
        "BackgroundColorCb=1\nDataColorCb=1\nSubTotalFontColorCb=1\n"
        "CaptionFontPanel_NAME=Arial\nCaptionFontPanel_HEIGHT=-20\nCaptionFontCb=1\n"
        "DataFontPanel_NAME=Arial\nDataFontPanel_COLOR=255\nDataFontPanel_STYLE=fsUnderline\n"
        "LabelFontCb=1\n");
    TCubeLook look;
    ApplyCubeLook(iniOf(text), look, defaults(), nullptr);
    EXPECT_EQ(look.Colors[vcBackground], kClBtnFace);
    EXPECT_EQ(look.Colors[vcData], kClWindow);
    EXPECT_EQ(look.Colors[vcSubTotalFont], 0x333333);
    EXPECT_EQ(look.Colors[vcGridLine], 4);
    // The heading font by default is the standard font in bold only.
    EXPECT_EQ(look.Fonts[vfCaption], (TCubeFontDef{QStringLiteral("Tahoma"), 0x333333, -12, fsBold}));
    EXPECT_EQ(look.Fonts[vfLabel], defaults().StandardFont);
    EXPECT_EQ(look.Fonts[vfData], (TCubeFontDef{QStringLiteral("Arial"), 255, -11, fsUnderline}));
    EXPECT_EQ(look.Fonts[vfDimPanel], TCubeFontDef());

    TCubeLook untouched;
    ApplyCubeLook(iniOf(text + QStringLiteral("ColorFontNotUsedCb=1\nWordWrapCB=1\n")), untouched, defaults(), nullptr);
    EXPECT_TRUE(untouched.WordWrap);
    TCubeLook plain;
    plain.WordWrap = true;
    EXPECT_EQ(untouched, plain);
}

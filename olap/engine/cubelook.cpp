/*
 * Applies a definition's look section onto a TCubeLook, following borrowed templates.
 * ApplyCubeLook seeds the set of visited template ids with the caller's own id and hands it to
 * applyLook. applyLook either recurses into the fetched template's text or falls back to
 * applySection on its own section. applySection writes word wrap, style, scheme and then, unless
 * switched off, colours and fonts. A borrowed chain works on a copy of the look, so the caller's
 * look changes only when the whole chain succeeds.
 */
#include "olap/engine/cubelook.h"

#include "platform/ini/inifile.h"

#include <set>

namespace tamsel::olap {

namespace {

const QString kLookSection = QStringLiteral("CUBE_VISUAL");
const QString kNoTemplate = QStringLiteral("--NONE--");

// Raised inside the chain when it comes back to a template already on it;
// caught like any other failure of a borrowed look.
struct CycleFound {};

void applySection(const ini::IniFile& ini, TCubeLook& look, const TCubeLookDefaults& defaults, bool colorFontNotUsed) {
    auto flag = [&](const char* key, bool def) { return ReadDefinitionBool(ini, kLookSection, QLatin1String(key), def); };
    look.WordWrap = flag("WordWrapCB", look.WordWrap);
    // Each switch defaults to whether the look already has that value, so a missing key keeps it.
    // If both are off, the style stays as it was: with gsXP, rbNormal=0 and no rbXP key, the
    // second test defaults to true and keeps gsXP.
    if (flag("rbNormal", look.Style == gsNormal))
        look.Style = gsNormal;
    else if (flag("rbXP", look.Style == gsXP))
        look.Style = gsXP;
    if (flag("rbHighestIsHot", look.Schema == csHighestIsHot))
        look.Schema = csHighestIsHot;
    else if (flag("rbHighestIsCold", look.Schema == csHighestIsCold))
        look.Schema = csHighestIsCold;
    if (colorFontNotUsed)
        return;
    for (int i = 0; i < kCubeColorCount; ++i) {
        qint32& color = look.Colors[size_t(i)];
        // The current colour is the fallback for a missing value key; the default switch takes
        // precedence over any stored value.
        color = ReadDefinitionBool(ini, kLookSection, CubeColorDefaultKey(i), false)
                    ? defaults.Color(i)
                    : ini.readInteger(kLookSection, CubeColorValueKey(i), color);
    }
    // The value keys of fonts read as the definition reader reads them,
    // starting from the current fonts.
    TCubeVisual start;
    // Seeding the reader with the current fonts makes fonts without keys keep what the look had.
    start.Fonts = look.Fonts;
    const TCubeVisual read = ReadCubeVisual(ini, start);
    for (int i = 0; i < kCubeFontCount; ++i)
        look.Fonts[size_t(i)] = ReadDefinitionBool(ini, kLookSection, CubeFontDefaultKey(i), false)
                                    ? defaults.Font(i)
                                    : read.Fonts[size_t(i)];
}

void applyLook(const ini::IniFile& ini, TCubeLook& look, const TCubeLookDefaults& defaults,
               const TCubeTemplateFetcher& fetch, std::set<int>& visited) {
    bool colorFontNotUsed = ReadDefinitionBool(ini, kLookSection, QStringLiteral("ColorFontNotUsedCb"), false);
    const bool useTemplate = ReadDefinitionBool(ini, kLookSection, QStringLiteral("TEMPLATEUSE"), false);
    const int templateId = ini.readInteger(kLookSection, QStringLiteral("TEMPLATENAME"), -1);
    if (useTemplate && templateId != -1) {
        try {
            // The check comes before fetching, so a template already on the chain is never fetched
            // twice.
            if (visited.count(templateId))
                throw CycleFound();
            // Without a fetcher, every borrowed template counts as not existing.
            const QString text = fetch ? fetch(templateId) : kNoTemplate;
            if (text != kNoTemplate) {
                ini::IniFile borrowed;
                borrowed.setText(text);
                // The chain writes into a copy. Anything thrown further down, including by the
                // inner applySection, reaches the catch below before the copy is assigned back, so
                // the look is left untouched.
                TCubeLook result = look;
                visited.insert(templateId);
                applyLook(borrowed, result, defaults, fetch, visited);
                look = result;
                return;
            }
        } catch (...) {
            // Any failure of the borrowed look falls through to the own section with colours and
            // fonts skipped.
            colorFontNotUsed = true;
        }
    }
    applySection(ini, look, defaults, colorFontNotUsed);
}

}  // namespace

qint32 TCubeLookDefaults::Color(int item) const {
    switch (item) {
    case vcData:
    case vcSubTotalCell: return kClWindow;
    case vcSubTotalFont:
    case vcSubTotalDataFont:
    case vcExpandableNodeFont: return StandardFont.Color;
    default: return kClBtnFace;
    }
}

TCubeFontDef TCubeLookDefaults::Font(int item) const {
    TCubeFontDef f = StandardFont;
    // The caption font takes bold in place of whatever style the standard font had.
    if (item == vfCaption)
        f.Style = fsBold;
    return f;
}

void ApplyCubeLook(const ini::IniFile& ini, TCubeLook& look, const TCubeLookDefaults& defaults,
                   const TCubeTemplateFetcher& fetch, int ownId) {
    std::set<int> visited;
    // Without an own id the chain can still return to the first borrowed template, and that is cut
    // the second time it is met.
    if (ownId != -1)
        visited.insert(ownId);
    applyLook(ini, look, defaults, fetch, visited);
}

}  // namespace tamsel::olap

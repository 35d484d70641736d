// The cube definition text: what a cube template says in ini form.
//
// A template names the script's SQL objects a cube is built from, gives
// every field of the main data source a role (filter, row or column
// dimension, fact source, or none), lists the facts with their aggregate
// functions, sub-functions and display formats (user facts with their
// formulas) and describes the look of the pivot grid. The cube designer
// writes it (into MX_CUBE or a ".hct" file); the designer and the cube
// window read it. This module holds the text as a plain value
// (TCubeDefinition) and converts between the two; applying a definition to
// a cube and its view is olap/cubedefapply, the window's reading of the
// look section is olap/engine/cubelook.
//
// The text, section by section, in the order the writer produces:
//
//   [CUBE_DATASET]   DATASET_i=<SQL object>          i = 1, 2, ...
//   [DATASET_i]      IsMain=0|1, Descr=<text>        after its list line
//   [CUBE_FIELD]     FIELD_j=<field>                 j = 1, 2, ...
//   [FIELD_j]        Title, LOOKUPDBNAME, LOOKUPID, LOOKUPIDPARENT,
//                    LOOKUPNAME, IsCalc, VidField (0 none, 1 filter, 2 row,
//                    3 column, 4 fact source), TypeField (a field-type name)
//   [CUBE_FACT]      FACT_k=<caption>                k = 0, 1, ...
//   [FACT_k]         NAME, DISPLAYNAME (the caption again), FORMULA, ISUSER
//   [FACT_k_FORMULA] FACT_k_FORMULA_m=<function caption>, per function shown
//   [FACT_k_FORMULA_m] SUBFORMULA_n=<display format>, per sub-function shown
//   [CUBE_VISUAL]    the look (TCubeVisual)
//
// Every detail section follows right after the list line that names it, and
// every section is followed by one empty line; lines end in CR LF. Function
// numbers m (1..11) and sub-function numbers n (1..9) are 1-based positions
// in the fixed lists of aggregate functions and sub-functions.
//
// Reading is forgiving as both readers are: section names and keys are
// compared without regard to case, lines are trimmed, blank lines, comments
// (";") and lines before the first section are skipped, an absent key or
// section takes the reader's default, and an empty text is a definition
// with nothing in it. Readers never rely on entry numbers: each key of a
// list section names the section holding that entry's details. Only the
// function and sub-function numbers are parsed: one that is not an integer
// stops the reading with EDefinitionError ("Описание куба: 'x' не является
// целым числом (ключ K_FORMULA_x)."); numbers outside 1..11 and 1..9 are
// ignored.
//
// Writing replaces line breaks inside values by blanks (a value can never
// start a line of its own) and trims values, as reading would.
#pragma once

#include "olap/engine/cubeerrors.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tamsel::ini {
class IniFile;
}

namespace tamsel::olap {

// A definition text that cannot be read.
class EDefinitionError : public Exception {
    using Exception::Exception;
};

// Colours are the platform's signed colour values: system colours are
// negative (0xFF000000 + the system colour index).
constexpr qint32 kClBtnFace = -16777201;
constexpr qint32 kClWindow = -16777211;
constexpr qint32 kClWindowText = -16777208;

// Roles of a field (VidField).
enum TCubeFieldRole : int {
    frNone = 0,
    frFilter = 1,
    frRow = 2,
    frColumn = 3,
    frFact = 4,
};

struct TCubeDataSourceDef {
    QString Key;    // its key in the list as read; the writer numbers anew
    QString Name;   // the SQL object's name
    int IsMain = 0; // 1: the main data source (the first one counts)
    QString Descr;

    bool operator==(const TCubeDataSourceDef&) const = default;
};

struct TCubeFieldDef {
    QString FieldName;
    // Display name; unset when the text has no Title key (the window then
    // uses the field name, the designer an empty text).
    std::optional<QString> Title;
    QString LookupDbName;  // SQL object of the look-up table; empty: none
    QString LookupId;      // its code field
    QString LookupIdParent;  // its parent-code field (a hierarchy)
    QString LookupName;    // its caption field
    int IsCalc = 0;        // 1: a calculated field of the main dataset
    int VidField = frNone; // TCubeFieldRole; other values mean no role
    QString TypeField = QStringLiteral("Unknown");  // a field-type name

    QString TitleOr(const QString& fallback) const { return Title ? *Title : fallback; }
    bool operator==(const TCubeFieldDef&) const = default;
};

// A sub-function shown for a function: its 0-based index and display
// format (empty: the default format).
struct TCubeSubFormatDef {
    int Index = 0;
    QString Format;

    bool operator==(const TCubeSubFormatDef&) const = default;
};

// A function shown for a fact: its 0-based aggregate function index and the
// sub-functions shown, in the order of the text.
struct TCubeFunctionDef {
    int Index = 0;
    std::vector<TCubeSubFormatDef> SubFunctions;

    bool operator==(const TCubeFunctionDef&) const = default;
};

struct TCubeFactDef {
    QString Caption;  // display name
    QString Name;     // source field, or the name typed for a user fact
    QString Formula;  // a user fact's formula
    bool IsUser = false;
    // In the order of the text (the writer sorts by index).
    std::vector<TCubeFunctionDef> Functions;

    bool operator==(const TCubeFactDef&) const = default;
};

struct TCubeFontDef {
    QString Name = QStringLiteral("MS Sans Serif");
    qint32 Color = kClWindowText;
    qint32 Height = -11;  // negative: character height in pixels
    quint8 Style = 0;     // TCubeFontStyle bits

    bool operator==(const TCubeFontDef&) const = default;
};

enum TCubeFontStyle : quint8 { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// The colours of the look section, in the order of their value keys.
enum TCubeColorItem : int {
    vcBackground = 0,
    vcDimPanel,
    vcCaption,
    vcLabel,
    vcData,
    vcLabelSum,
    vcGridLine,
    vcSubTotalCell,
    vcSubTotalFont,
    vcSubTotalDataFont,
    vcExpandableNodeFont,
};
constexpr int kCubeColorCount = 11;

// The fonts of the look section, in the order of their keys.
enum TCubeFontItem : int { vfCaption = 0, vfLabel, vfData, vfDimPanel };
constexpr int kCubeFontCount = 4;

// The look section as written: every key with its value.
struct TCubeVisual {
    bool ColorFontNotUsed = false;  // ignore every colour and font
    bool TemplateUse = false;       // take the look from another template
    bool WordWrap = false;
    QString TemplateName;           // MX_CUBE id of that template, as text
    bool Normal = true;             // flat grid style
    bool XP = false;                // XP-like grid style
    bool HighestIsHot = true;       // larger values brighter
    bool HighestIsCold = false;     // larger values darker
    std::array<qint32, kCubeColorCount> Colors{kClBtnFace, kClBtnFace, kClBtnFace, kClBtnFace, kClWindow,
                                               kClBtnFace, kClBtnFace, kClWindow, kClWindowText,
                                               kClWindowText, kClWindowText};
    // Per colour: take the default instead of the value.
    std::array<bool, kCubeColorCount> ColorDefault{};
    std::array<TCubeFontDef, kCubeFontCount> Fonts;
    std::array<bool, kCubeFontCount> FontDefault{};

    bool operator==(const TCubeVisual&) const = default;
};

struct TCubeDefinition {
    std::vector<TCubeDataSourceDef> DataSources;
    // In the order of the text: within each role group, the order of the
    // cube's dimensions in that group.
    std::vector<TCubeFieldDef> Fields;
    std::vector<TCubeFactDef> Facts;
    TCubeVisual Visual;

    bool operator==(const TCubeDefinition&) const = default;
};

// ---- reading ----
// Reads a definition text. visualStart gives the values of look keys the
// text lacks (the reader's defaults). EDefinitionError for a function or
// sub-function number that is not an integer.
TCubeDefinition ReadCubeDefinition(const QString& text, const TCubeVisual& visualStart = TCubeVisual());
TCubeDefinition ReadCubeDefinition(const ini::IniFile& ini, const TCubeVisual& visualStart = TCubeVisual());
// The look section alone; absent keys keep the values of start.
TCubeVisual ReadCubeVisual(const ini::IniFile& ini, const TCubeVisual& start);
// Reads a definition file (UTF-8, or Windows-1251 when its bytes are not
// UTF-8); EDefinitionError when the file cannot be read or is no
// definition text (binary bytes, or none of the definition's sections).
QString LoadCubeDefinitionFile(const QString& fileName);

// ---- writing ----
// Fills ini (emptied first) in the writer's order.
void WriteCubeDefinition(const TCubeDefinition& definition, ini::IniFile& ini);
// The text: every line followed by CR LF, every section by an empty line.
QString CubeDefinitionText(const TCubeDefinition& definition);
QString CubeDefinitionText(const ini::IniFile& ini);
// Writes the text to a file (UTF-8) atomically; EDefinitionError on failure.
void SaveCubeDefinitionFile(const TCubeDefinition& definition, const QString& fileName);
void SaveCubeDefinitionFile(const QString& text, const QString& fileName);

// ---- helpers shared by the readers ----
// The key order and names of the look section.
QString CubeColorValueKey(int item);    // "BackgroundColorPanel", ...
QString CubeColorDefaultKey(int item);  // "BackgroundColorCb", ...
QString CubeFontKey(int item);          // "CaptionFontPanel", ...
QString CubeFontDefaultKey(int item);   // "CaptionFontCb", ...
// "fsBold,fsItalic", ... in the fixed order; empty for plain.
QString CubeFontStyleText(quint8 style);
// Every item that equals one of the four words exactly (after trimming)
// turns its style on; others are ignored.
quint8 CubeFontStyleFromText(const QString& text);
// A Boolean value: true for any non-zero integer, def when the key is
// absent or its value is not an integer.
bool ReadDefinitionBool(const ini::IniFile& ini, const QString& section, const QString& key, bool def);
// The lines of a section as (key, value) pairs in order, repeats included.
std::vector<std::pair<QString, QString>> DefinitionSectionLines(const ini::IniFile& ini, const QString& section);

}  // namespace tamsel::olap

/*
 * Reads and writes the cube definition, an ini text whose list sections name data sets, fields and
 * facts, each entry's key naming a section of its own, plus one look section of flags, colours and
 * fonts. Reading walks the list sections through DefinitionSectionLines and reads each key's
 * section. Writing clears the ini and renumbers every key, so keys read are not kept. Look values
 * fall back one by one to a start value. File loading checks that the file is text with a known
 * section, and saving writes the text as UTF-8.
 */
#include "olap/engine/cubedefinition.h"

#include "base/fileoutput.h"
#include "base/systemreason.h"
#include "olap/engine/cubenames.h"
#include "platform/ini/inifile.h"

#include <QFile>
#include <algorithm>

namespace tamsel::olap {

namespace {

const QString kDataSetList = QStringLiteral("CUBE_DATASET");
const QString kFieldList = QStringLiteral("CUBE_FIELD");
const QString kFactList = QStringLiteral("CUBE_FACT");
const QString kVisual = QStringLiteral("CUBE_VISUAL");
// Its length, 11, is kSubPrefixLength, which readFunction uses to cut the number off a key, so the
// two must change together.
const QString kSubPrefix = QStringLiteral("SUBFORMULA_");
// The sub-function number is whatever follows this many characters.
constexpr int kSubPrefixLength = 11;

// Value keys and default-switch keys are picked by the same colour item index, so both tables must
// keep the same order.
const char* const kColorValueKeys[kCubeColorCount] = {
    "BackgroundColorPanel", "DimPanelColorPanel",  "CaptionColorPanel",       "LabelColorPanel",
    "DataColorPanel",       "LabelSumColorPanel",  "GridLineColorPanel",      "SubTotalCellColorPn",
    "SubTotalFontColorPn",  "SubTotalDataFontColorPn", "ExpandableNodeFontColorPn",
};
const char* const kColorDefaultKeys[kCubeColorCount] = {
    "BackgroundColorCb", "DimPanelColorCb",  "CaptionColorCb",       "LabelColorCb",
    "DataColorCb",       "LabelSumColorCb",  "GridLineColorCb",      "SubTotalCellColorCb",
    "SubTotalFontColorCb", "SubTotalDataFontColorCb", "ExpandableNodeFontColorCb",
};
const char* const kFontKeys[kCubeFontCount] = {"CaptionFontPanel", "LabelFontPanel", "DataFontPanel",
                                               "DimPanelFontPanel"};
const char* const kFontDefaultKeys[kCubeFontCount] = {"CaptionFontCb", "LabelFontCb", "DataFontCb",
                                                      "DimPanelFontCb"};
// Word i stands for bit 1 << i: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8.
const char* const kStyleWords[4] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// An index outside 0..count-1 yields an empty key rather than reading past the table.
QString pick(const char* const* table, int count, int index) {
    return index >= 0 && index < count ? QString::fromLatin1(table[index]) : QString();
}

// The integer conversion of function and sub-function numbers: decimal with
// an optional sign, or hexadecimal after "$" or "0x"; key is the definition's
// key the number is part of, named when it is none.
int toInteger(const QString& text, const QString& key) {
    // Trimmed first. "$1F" and "0x1f" both give 31, "-5" gives -5, and "12abc" or an empty
    // remainder throws EDefinitionError.
    const QString t = text.trimmed();
    bool ok = false;
    int value = 0;
    if (t.startsWith('$'))
        value = t.mid(1).toInt(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toInt(&ok, 16);
    else
        value = t.toInt(&ok, 10);
    if (!ok)
        throw EDefinitionError(
            QStringLiteral("Описание куба: '%1' не является целым числом (ключ %2).").arg(text, key));
    return value;
}

// Values never hold line breaks: a break would start a line of its own.
QString oneLine(const QString& value) {
    QString v = value;
    // CR LF is replaced first, so a Windows break becomes one blank, not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace('\r', ' ');
    v.replace('\n', ' ');
    return v;
}

// Trimmed, Latin letters upper-cased (other letters stay as they are).
QString normalName(const QString& name) {
    // Only ASCII a..z change: " fact1 " gives "FACT1", while Cyrillic letters keep their case.
    QString n = name.trimmed();
    for (QChar& c : n)
        if (c >= 'a' && c <= 'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return n;
}

void put(ini::IniFile& ini, const QString& section, const QString& key, const QString& value) {
    // Every string value goes through here so it stays on one line. Booleans and integers cannot
    // hold breaks and are written directly.
    ini.writeString(section, key, oneLine(value));
}

TCubeFunctionDef readFunction(const ini::IniFile& ini, const QString& section, int index) {
    TCubeFunctionDef f;
    f.Index = index;
    // Every key of the section is parsed, so a key without a numeric suffix after the prefix
    // throws. A number outside 1..kSubFunctionCount is dropped, and the rest are stored
    // zero-based: SUBFORMULA_3 becomes index 2.
    for (const auto& [key, format] : DefinitionSectionLines(ini, section)) {
        const int n = toInteger(key.mid(kSubPrefixLength), key);
        if (n >= 1 && n <= kSubFunctionCount)
            f.SubFunctions.push_back({n - 1, format});
    }
    return f;
}

// Caption comes from the fact list entry's value. The DISPLAYNAME key that the writer also emits
// is not read.
TCubeFactDef readFact(const ini::IniFile& ini, const QString& key, const QString& caption) {
    TCubeFactDef fact;
    fact.Caption = caption;
    fact.Name = ini.readString(key, QStringLiteral("NAME"));
    fact.Formula = ini.readString(key, QStringLiteral("FORMULA"));
    fact.IsUser = ReadDefinitionBool(ini, key, QStringLiteral("ISUSER"), false);
    const QString prefix = key + QStringLiteral("_FORMULA_");
    // The function list section is key_FORMULA. Each entry's key, such as FACT_0_FORMULA_2, is
    // itself the section holding that function's sub-functions.
    for (const auto& [functionKey, functionCaption] : DefinitionSectionLines(ini, key + QStringLiteral("_FORMULA"))) {
        Q_UNUSED(functionCaption);
        // FACT_0_FORMULA_2 leaves "2", stored as function index 1.
        const int m = toInteger(functionKey.mid(prefix.size()), functionKey);
        if (m >= 1 && m <= kFunctionCount)
            fact.Functions.push_back(readFunction(ini, functionKey, m - 1));
    }
    return fact;
}

TCubeFontDef readFont(const ini::IniFile& ini, const QString& prefix, const TCubeFontDef& start) {
    TCubeFontDef f;
    // Each attribute falls back to start on its own.
    f.Name = ini.readString(kVisual, prefix + QStringLiteral("_NAME"), start.Name);
    f.Color = ini.readInteger(kVisual, prefix + QStringLiteral("_COLOR"), start.Color);
    f.Height = ini.readInteger(kVisual, prefix + QStringLiteral("_HEIGHT"), start.Height);
    const QString styleKey = prefix + QStringLiteral("_STYLE");
    // Checked for presence because a missing key would read as an empty text, which parses to
    // style 0 instead of keeping start.Style.
    f.Style = ini.keyExists(kVisual, styleKey) ? CubeFontStyleFromText(ini.readString(kVisual, styleKey))
                                               : start.Style;
    return f;
}

void writeVisual(const TCubeVisual& v, ini::IniFile& ini) {
    // Only the file layout depends on this order, since the reader looks every key up by name.
    ini.writeBool(kVisual, QStringLiteral("ColorFontNotUsedCb"), v.ColorFontNotUsed);
    ini.writeBool(kVisual, QStringLiteral("TEMPLATEUSE"), v.TemplateUse);
    ini.writeBool(kVisual, QStringLiteral("WordWrapCB"), v.WordWrap);
    put(ini, kVisual, QStringLiteral("TEMPLATENAME"), v.TemplateName);
    ini.writeBool(kVisual, QStringLiteral("rbNormal"), v.Normal);
    ini.writeBool(kVisual, QStringLiteral("rbXP"), v.XP);
    ini.writeBool(kVisual, QStringLiteral("rbHighestIsHot"), v.HighestIsHot);
    ini.writeBool(kVisual, QStringLiteral("rbHighestIsCold"), v.HighestIsCold);
    for (int i = 0; i <= vcGridLine; ++i)
        ini.writeInteger(kVisual, CubeColorValueKey(i), v.Colors[size_t(i)]);
    for (int i = 0; i < kCubeFontCount; ++i) {
        const TCubeFontDef& f = v.Fonts[size_t(i)];
        const QString prefix = CubeFontKey(i);
        put(ini, kVisual, prefix + QStringLiteral("_NAME"), f.Name);
        ini.writeInteger(kVisual, prefix + QStringLiteral("_COLOR"), f.Color);
        ini.writeInteger(kVisual, prefix + QStringLiteral("_HEIGHT"), f.Height);
        ini.writeString(kVisual, prefix + QStringLiteral("_STYLE"), CubeFontStyleText(f.Style));
    }
    for (int i = vcSubTotalCell; i < kCubeColorCount; ++i)
        ini.writeInteger(kVisual, CubeColorValueKey(i), v.Colors[size_t(i)]);
    // The "take the default" switches: the seven panel colours, the four
    // fonts, then the four total and node colours.
    for (int i = 0; i <= vcGridLine; ++i)
        ini.writeBool(kVisual, CubeColorDefaultKey(i), v.ColorDefault[size_t(i)]);
    for (int i = 0; i < kCubeFontCount; ++i)
        ini.writeBool(kVisual, CubeFontDefaultKey(i), v.FontDefault[size_t(i)]);
    for (int i = vcSubTotalCell; i < kCubeColorCount; ++i)
        ini.writeBool(kVisual, CubeColorDefaultKey(i), v.ColorDefault[size_t(i)]);
}

}  // namespace

QString CubeColorValueKey(int item) { return pick(kColorValueKeys, kCubeColorCount, item); }
QString CubeColorDefaultKey(int item) { return pick(kColorDefaultKeys, kCubeColorCount, item); }
QString CubeFontKey(int item) { return pick(kFontKeys, kCubeFontCount, item); }
QString CubeFontDefaultKey(int item) { return pick(kFontDefaultKeys, kCubeFontCount, item); }

QString CubeFontStyleText(quint8 style) {
    QStringList words;
    // Bits above 3 are dropped. Style 5 gives "fsBold,fsUnderline", and 0 gives an empty text.
    for (int i = 0; i < 4; ++i)
        if (style & (1 << i))
            words << QString::fromLatin1(kStyleWords[i]);
    return words.join(',');
}

quint8 CubeFontStyleFromText(const QString& text) {
    quint8 style = 0;
    // Matching is exact and case-sensitive, and unknown words are ignored: "fsBold, fsItalic"
    // gives 3.
    for (const QString& item : text.split(',')) {
        const QString word = item.trimmed();
        for (int i = 0; i < 4; ++i)
            if (word == QLatin1String(kStyleWords[i]))
                style |= quint8(1 << i);
    }
    return style;
}

bool ReadDefinitionBool(const ini::IniFile& ini, const QString& section, const QString& key, bool def) {
    bool ok = false;
    // A missing key reads as empty and fails the conversion, as does "True". Both give def, while
    // any nonzero integer such as "2" is true.
    const int value = ini.readString(section, key).trimmed().toInt(&ok);
    return ok ? value != 0 : def;
}

std::vector<std::pair<QString, QString>> DefinitionSectionLines(const ini::IniFile& ini, const QString& section) {
    std::vector<std::pair<QString, QString>> out;
    // Keys never hold "=": the reader splits each line at its first one.
    for (const QString& line : ini.sectionValues(section)) {
        // A line without "=" gives eq = -1. left(-1) and mid(0) both return the whole line, which
        // then becomes both key and value.
        const qsizetype eq = line.indexOf('=');
        out.emplace_back(line.left(eq), line.mid(eq + 1));
    }
    return out;
}

TCubeVisual ReadCubeVisual(const ini::IniFile& ini, const TCubeVisual& start) {
    TCubeVisual v;
    auto flag = [&](const char* key, bool def) { return ReadDefinitionBool(ini, kVisual, QLatin1String(key), def); };
    v.ColorFontNotUsed = flag("ColorFontNotUsedCb", start.ColorFontNotUsed);
    v.TemplateUse = flag("TEMPLATEUSE", start.TemplateUse);
    v.WordWrap = flag("WordWrapCB", start.WordWrap);
    v.TemplateName = ini.readString(kVisual, QStringLiteral("TEMPLATENAME"), start.TemplateName);
    v.Normal = flag("rbNormal", start.Normal);
    v.XP = flag("rbXP", start.XP);
    v.HighestIsHot = flag("rbHighestIsHot", start.HighestIsHot);
    v.HighestIsCold = flag("rbHighestIsCold", start.HighestIsCold);
    // Every colour and its default switch is read by index, falling back to the matching start
    // entry.
    for (int i = 0; i < kCubeColorCount; ++i) {
        v.Colors[size_t(i)] = ini.readInteger(kVisual, CubeColorValueKey(i), start.Colors[size_t(i)]);
        v.ColorDefault[size_t(i)] = ReadDefinitionBool(ini, kVisual, CubeColorDefaultKey(i), start.ColorDefault[size_t(i)]);
    }
    for (int i = 0; i < kCubeFontCount; ++i) {
        v.Fonts[size_t(i)] = readFont(ini, CubeFontKey(i), start.Fonts[size_t(i)]);
        v.FontDefault[size_t(i)] = ReadDefinitionBool(ini, kVisual, CubeFontDefaultKey(i), start.FontDefault[size_t(i)]);
    }
    return v;
}

TCubeDefinition ReadCubeDefinition(const ini::IniFile& ini, const TCubeVisual& visualStart) {
    TCubeDefinition d;
    // The list value is the data set's name. Its key names the section holding IsMain and Descr.
    for (const auto& [key, name] : DefinitionSectionLines(ini, kDataSetList)) {
        TCubeDataSourceDef s;
        s.Key = key;
        s.Name = name;
        s.IsMain = ini.readInteger(key, QStringLiteral("IsMain"), 0);
        s.Descr = ini.readString(key, QStringLiteral("Descr"));
        d.DataSources.push_back(s);
    }
    for (const auto& [key, fieldName] : DefinitionSectionLines(ini, kFieldList)) {
        TCubeFieldDef f;
        f.FieldName = fieldName;
        // Title stays empty-optional only when the key is absent, which is not the same as an
        // empty title. The writer always writes the key, so a definition read back has a title,
        // possibly empty.
        if (ini.keyExists(key, QStringLiteral("Title")))
            f.Title = ini.readString(key, QStringLiteral("Title"));
        f.LookupDbName = ini.readString(key, QStringLiteral("LOOKUPDBNAME"));
        f.LookupId = ini.readString(key, QStringLiteral("LOOKUPID"));
        f.LookupIdParent = ini.readString(key, QStringLiteral("LOOKUPIDPARENT"));
        f.LookupName = ini.readString(key, QStringLiteral("LOOKUPNAME"));
        f.IsCalc = ini.readInteger(key, QStringLiteral("IsCalc"), 0);
        // Defaults used when the keys are missing: frNone and "Unknown".
        f.VidField = ini.readInteger(key, QStringLiteral("VidField"), frNone);
        f.TypeField = ini.readString(key, QStringLiteral("TypeField"), QStringLiteral("Unknown"));
        d.Fields.push_back(f);
    }
    for (const auto& [key, caption] : DefinitionSectionLines(ini, kFactList))
        d.Facts.push_back(readFact(ini, key, caption));
    d.Visual = ReadCubeVisual(ini, visualStart);
    return d;
}

TCubeDefinition ReadCubeDefinition(const QString& text, const TCubeVisual& visualStart) {
    ini::IniFile ini;
    ini.setText(text);
    return ReadCubeDefinition(ini, visualStart);
}

QString LoadCubeDefinitionFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDefinitionError(
            QStringLiteral("Не удалось открыть файл %1: %2").arg(fileName, base::SystemReason(f.errorString())));
    // A text file holds no zero bytes; a cube file, a picture or any other
    // binary file does, and read as a definition it would give an empty one.
    const QByteArray head = f.read(64 * 1024);
    f.close();
    const QString notATemplate = QStringLiteral("Файл %1 не является шаблоном Куба").arg(fileName);
    if (head.contains('\0'))
        throw EDefinitionError(notATemplate);
    // The ini reader knows both encodings of definition files.
    ini::IniFile ini(fileName);
    // A definition has at least one of its sections (the designer always
    // writes the look section).
    if (!ini.sectionExists(kDataSetList) && !ini.sectionExists(kFieldList) && !ini.sectionExists(kFactList) &&
        !ini.sectionExists(kVisual))
        throw EDefinitionError(notATemplate);
    // The ini's lines are joined with CR LF into one text that ReadCubeDefinition(text) can parse.
    return ini.lines().join(QStringLiteral("\r\n"));
}

void WriteCubeDefinition(const TCubeDefinition& d, ini::IniFile& ini) {
    // Clearing first removes sections of a previous definition. Keys are then renumbered: DATASET_
    // and FIELD_ from 1, FACT_ from 0. The reader takes keys as listed, so either base reads back.
    ini.clear();
    for (size_t i = 0; i < d.DataSources.size(); ++i) {
        const TCubeDataSourceDef& s = d.DataSources[i];
        const QString key = QStringLiteral("DATASET_%1").arg(i + 1);
        put(ini, kDataSetList, key, s.Name);
        ini.writeInteger(key, QStringLiteral("IsMain"), s.IsMain);
        put(ini, key, QStringLiteral("Descr"), s.Descr);
    }
    for (size_t j = 0; j < d.Fields.size(); ++j) {
        const TCubeFieldDef& f = d.Fields[j];
        const QString key = QStringLiteral("FIELD_%1").arg(j + 1);
        put(ini, kFieldList, key, f.FieldName);
        put(ini, key, QStringLiteral("Title"), f.Title.value_or(QString()));
        put(ini, key, QStringLiteral("LOOKUPDBNAME"), f.LookupDbName);
        put(ini, key, QStringLiteral("LOOKUPID"), f.LookupId);
        put(ini, key, QStringLiteral("LOOKUPIDPARENT"), f.LookupIdParent);
        put(ini, key, QStringLiteral("LOOKUPNAME"), f.LookupName);
        ini.writeInteger(key, QStringLiteral("IsCalc"), f.IsCalc);
        ini.writeInteger(key, QStringLiteral("VidField"), f.VidField);
        // A blank type is written as "Unknown", the same value the reader assumes for a missing
        // key.
        put(ini, key, QStringLiteral("TypeField"),
            f.TypeField.trimmed().isEmpty() ? QStringLiteral("Unknown") : f.TypeField);
    }
    for (size_t k = 0; k < d.Facts.size(); ++k) {
        const TCubeFactDef& fact = d.Facts[k];
        const QString key = QStringLiteral("FACT_%1").arg(k);
        put(ini, kFactList, key, fact.Caption);
        // The name is normalised on write, so "sum " is stored as "SUM".
        put(ini, key, QStringLiteral("NAME"), normalName(fact.Name));
        put(ini, key, QStringLiteral("DISPLAYNAME"), fact.Caption);
        put(ini, key, QStringLiteral("FORMULA"), fact.Formula);
        ini.writeBool(key, QStringLiteral("ISUSER"), fact.IsUser);
        // Functions and sub-functions in ascending order, each once (the
        // first entry of a number counts); a function without a valid
        // sub-function shows nothing and is not written.
        struct Shown {
            int index;
            std::vector<TCubeSubFormatDef> subs;
        };
        std::vector<Shown> shown;
        for (const TCubeFunctionDef& f : fact.Functions) {
            // An out-of-range function index, or one already taken, is skipped, so the first entry
            // for a number wins.
            if (f.Index < 0 || f.Index >= kFunctionCount ||
                std::any_of(shown.begin(), shown.end(), [&](const Shown& s) { return s.index == f.Index; }))
                continue;
            std::vector<TCubeSubFormatDef> subs;
            for (const TCubeSubFormatDef& s : f.SubFunctions)
                if (s.Index >= 0 && s.Index < kSubFunctionCount &&
                    std::none_of(subs.begin(), subs.end(), [&](const auto& t) { return t.Index == s.Index; }))
                    subs.push_back(s);
            // No function section is written without sub-functions.
            if (subs.empty())
                continue;
            std::stable_sort(subs.begin(), subs.end(), [](const auto& a, const auto& b) { return a.Index < b.Index; });
            shown.push_back({f.Index, std::move(subs)});
        }
        // Functions with indexes 2, 0 and 2 leave 2 and 0 after deduplication. They are written in
        // order as FACT_k_FORMULA_1 and FACT_k_FORMULA_3.
        std::stable_sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.index < b.index; });
        for (const Shown& f : shown) {
            // Numbers are written one-based, so the reader's m - 1 restores the index.
            const QString functionKey = key + QStringLiteral("_FORMULA_%1").arg(f.index + 1);
            // The value is the standard caption, which readFact ignores.
            put(ini, key + QStringLiteral("_FORMULA"), functionKey, GetFunctionCaption(f.index));
            // Sub-function keys are likewise one-based: index 2 is written as SUBFORMULA_3.
            for (const TCubeSubFormatDef& s : f.subs)
                put(ini, functionKey, kSubPrefix + QString::number(s.Index + 1), s.Format);
        }
    }
    writeVisual(d.Visual, ini);
}

QString CubeDefinitionText(const ini::IniFile& ini) {
    QString text;
    for (const QString& section : ini.sections()) {
        // Each section gives its header, its lines and a blank line, every one ended by CR LF, in
        // the order ini.sections() returns.
        text += '[' + section + QStringLiteral("]\r\n");
        for (const QString& line : ini.sectionValues(section))
            text += line + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString CubeDefinitionText(const TCubeDefinition& definition) {
    ini::IniFile ini;
    WriteCubeDefinition(definition, ini);
    return CubeDefinitionText(ini);
}

void SaveCubeDefinitionFile(const TCubeDefinition& definition, const QString& fileName) {
    SaveCubeDefinitionFile(CubeDefinitionText(definition), fileName);
}

void SaveCubeDefinitionFile(const QString& text, const QString& fileName) {
    QString reason;
    // Always UTF-8. WriteWholeFile fills reason on failure, and that reason goes into the message.
    if (!base::WriteWholeFile(fileName, text.toUtf8(), &reason))
        throw EDefinitionError(QStringLiteral("Не удалось записать файл %1: %2").arg(fileName, reason));
}

}  // namespace tamsel::olap

/*
 * Reads the program's local ini file, the connection file it names and the conversion file into
 * the process-wide TLocalSettings. It also answers the per-driver connection files, their section
 * names and section values to the connection code. Relative paths in each ini are resolved against
 * that ini's own folder. Any failure while reading becomes one fatal error, which sets a flag,
 * shows a plain box and asks for termination. Settings warnings go to an installed sink, else to
 * the message window, else to standard error. The local ini path is set by InitLocalIniName,
 * cleared by ResetLocalSettings, and initialised by ReadLocalSettings when empty.
 */
#include "data/localsettings.h"

#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "data/messagewindow.h"
#include "data/placement.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/toolbarutils.h"
#include "platform/ini/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cstdio>
#include <stdexcept>

namespace tamsel::data {

using tamsel::ini::IniFile;

namespace {

QString& localIniPath() {
    static QString path;
    return path;
}

// Installed by SetProgramPrinterSelector; ReadLocalSettings calls it with true once the printer
// index is read, and skips the call when none is installed.
std::function<bool(bool)>& printerSelector() {
    static std::function<bool(bool)> selector;
    return selector;
}

// When set, this sink takes every settings warning in place of the message window and standard
// error.
std::function<void(const QString&)>& warningSink() {
    static std::function<void(const QString&)> sink;
    return sink;
}

// Files whose clear-text passwords were already warned about in this run.
QSet<QString>& warnedFiles() {
    // Holds absolute paths, so one file reached through two relative names still warns only once.
    static QSet<QString> files;
    return files;
}

// A file that exists but cannot be read is an error; a missing file reads as
// empty, like every ini file of the program.
bool readableOrMissing(const QString& file) {
    // A missing file answers true; an existing folder or unreadable file answers false.
    QFileInfo fi(file);
    return !fi.exists() || (fi.isFile() && fi.isReadable());
}

// A named, readable (or missing) file; otherwise the error box, false.
bool usableSettingsFile(const QString& file, const QString& emptyNameText) {
    // Neither case throws: the caller gets false and returns with an empty list, and the box tells
    // the user which case it was.
    if (file.isEmpty()) {
        ShowError(emptyNameText);
        return false;
    }
    if (!readableOrMissing(file)) {
        ShowError(QStringLiteral("Error reading ini-file: ") + file);
        return false;
    }
    return true;
}

void warnIfReadableByOthers(const QString& file) {
    // The %1 in this text is filled with the absolute path by WarnIfReadableByOthers.
    WarnIfReadableByOthers(file, QStringLiteral("Файл подключений \"%1\" могут читать другие пользователи "
                                                "компьютера, а в нём хранятся пароли. Оставьте право чтения "
                                                "только владельцу (chmod 600)."));
}

} // namespace

TLocalSettings& LocalSettings() {
    static TLocalSettings settings;
    return settings;
}

// Drops the last extension and appends "W.ini": "/opt/app/tamsel.bin" and "tamsel" both give
// "tamselW.ini". A leading dot is not taken as an extension because dot must be above 0, so
// ".tamsel" gives ".tamselW.ini".
QString LocalIniNameFor(const QString& programFile) {
    QString name = QFileInfo(programFile).fileName();
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral("W.ini");
}

void InitLocalIniName(const QString& programFile) {
    QString program = programFile;
    // An empty programFile falls back to the running executable only when an application object
    // exists. The ini then sits in that program's folder under LocalIniNameFor's name.
    if (program.isEmpty() && QCoreApplication::instance())
        program = QCoreApplication::applicationFilePath();
    QFileInfo fi(program);
    localIniPath() = QDir(fi.absolutePath()).filePath(LocalIniNameFor(program));
}

QString LocalIni() { return localIniPath(); }

// Blank and absolute paths come back trimmed but otherwise unchanged. A relative path is joined to
// the ini file's folder and cleaned: "tmp/" in "/etc/tamsel/aW.ini" gives "/etc/tamsel/tmp/". The
// closing slash that cleanPath drops is put back.
QString ResolveSettingsPath(const QString& iniFile, const QString& path) {
    QString p = path.trimmed();
    if (p.isEmpty() || QDir::isAbsolutePath(p))
        return p;
    QString resolved = QDir::cleanPath(QFileInfo(iniFile).absoluteDir().filePath(p));
    // A folder given as a prefix keeps its closing separator.
    if (p.endsWith(QLatin1Char('/')) && !resolved.endsWith(QLatin1Char('/')))
        resolved += QLatin1Char('/');
    return resolved;
}

// Set by FatalError and lowered only by ResetLocalSettings, so FatalErrorRaised stays true for the
// rest of the run after the first fatal error.
static bool& fatalFlag() {
    static bool raised = false;
    return raised;
}

bool FatalErrorRaised() { return fatalFlag(); }

void FatalError(const QString& text) {
    // The flag is raised before the box is shown, so FatalErrorRaised is already true while the
    // box is up.
    fatalFlag() = true;
    MessageBoxUi& ui = CurrentMessageBoxUi();
    ui.showPlainError(text);
    ui.requestTermination();
}

void SetProgramPrinterSelector(std::function<bool(bool)> selector) { printerSelector() = std::move(selector); }

void SetSettingsWarningSink(std::function<void(const QString&)> sink) { warningSink() = std::move(sink); }

void WarnIfReadableByOthers(const QString& file, const QString& text) {
    const QFileInfo fi(file);
    // Only files readable by group or others are warned about; a missing file or owner-only
    // permissions give no warning.
    if (!fi.exists() || !(fi.permissions() & (QFile::ReadOther | QFile::ReadGroup)))
        return;
    const QString path = fi.absoluteFilePath();
    // Each file warns once until ResetLocalSettings empties the set.
    if (warnedFiles().contains(path))
        return;
    warnedFiles().insert(path);
    SettingsWarning(text.arg(path));
}

void SettingsWarning(const QString& text) {
    if (warningSink()) {
        warningSink()(text);
        return;
    }
    // The user reads warnings in the message window once it exists (where
    // the clearing at the start of the next run leaves them); before that
    // (start-up, runs without a window) they go to standard error.
    if (TMessageLog* log = MessageLog()) {
        log->AddWarning(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void ResetLocalSettings() {
    LocalSettings() = TLocalSettings();
    // No local ini file until the next InitLocalIniName: windows destroyed
    // later must not write into a folder that may be gone by then.
    localIniPath().clear();
    // Text conversion, the warned-file set and the fatal flag also return to their start state, so
    // the next read behaves as in a fresh run.
    ResetTextConversion();
    warnedFiles().clear();
    fatalFlag() = false;
}

// Each call starts from defaults (tool start values, text conversion, the whole settings struct),
// so no value from an earlier read survives a key that is now missing.
void ReadLocalSettings(QWidget* mainWindow) {
    ResetScriptToolStartValues();
    ResetTextConversion();
    TLocalSettings& s = LocalSettings();
    s = TLocalSettings();
    // Only an unset path is initialised here; a path already set by InitLocalIniName(programFile)
    // is kept.
    if (LocalIni().isEmpty())
        InitLocalIniName();
    const QString local = LocalIni();
    try {
        IniFile ini(local);
        // The check throws into the catch below, so an unreadable local ini ends in the single
        // fatal error naming it.
        if (!readableOrMissing(local))
            throw std::runtime_error("unreadable local ini file");
        s.DefaultUserName = ini.readString(QStringLiteral("User"), QStringLiteral("DefaultUserName"));
        s.DefaultDataBaseCode = ini.readString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode"));
        s.TempPath = ResolveSettingsPath(local, ini.readString(QStringLiteral("Path"), QStringLiteral("TempPath")));
        s.ConnectFile = ResolveSettingsPath(local, ini.readString(QStringLiteral("Path"), QStringLiteral("ConnectFile")));
        s.ConvertFile = ResolveSettingsPath(local, ini.readString(QStringLiteral("Path"), QStringLiteral("ConvertFile")));
        // ResolveSettingsPath has already trimmed the value, so a blank key leaves ConnectFile
        // empty. After the fatal error the block below is then skipped, and every driver
        // connection file stays empty.
        if (s.ConnectFile.trimmed().isEmpty())
            FatalError(QStringLiteral("Parameter \"ConnectFile\" is empty. Please check local ini-file: \"%1\"")
                           .arg(local));

        if (!s.ConnectFile.isEmpty()) {
            if (!readableOrMissing(s.ConnectFile))
                throw std::runtime_error("unreadable connect file");
            IniFile connect(s.ConnectFile);
            // Each driver connection file is resolved against the connection file's folder, not
            // the local ini's.
            auto path = [&](const char* key) {
                return ResolveSettingsPath(s.ConnectFile,
                                           connect.readString(QStringLiteral("Path"), QLatin1String(key)));
            };
            s.DBXConnectFile = path("DBXConnectFile");
            s.DBXDriversFile = path("DBXDriversFile");
            s.ADSConnectFile = path("ADSConnectFile");
            s.DOAConnectFile = path("DOAConnectFile");
            s.BDEConnectFile = path("BDEConnectFile");
            s.ADOConnectFile = path("ADOConnectFile");
        }

        s.LangFile = ResolveSettingsPath(local, ini.readString(QStringLiteral("Path"), QStringLiteral("LangFile")));
        // -1 when the Printer key is absent.
        s.ProgramPrinterIndex = ini.readInteger(QStringLiteral("Programm"), QStringLiteral("Printer"), -1);
        if (printerSelector())
            printerSelector()(true);

        // These two values are key names, not texts: they choose which keys of the conversion
        // file's [Convert] section are read below.
        const QString fromName = ini.readString(QStringLiteral("ConvertChar"), QStringLiteral("MainConvertFrom"));
        const QString toName = ini.readString(QStringLiteral("ConvertChar"), QStringLiteral("MainConvertTo"));
        s.ConvertData = TextToBoolDef(
            ini.readString(QStringLiteral("ConvertChar"), QStringLiteral("ConvertData"), QStringLiteral("False")), false);
        s.ConvertLangIni = TextToBoolDef(
            ini.readString(QStringLiteral("ConvertChar"), QStringLiteral("ConvertLangIni"), QStringLiteral("False")),
            false);

        if (!readableOrMissing(s.ConvertFile))
            throw std::runtime_error("unreadable conversion file");
        IniFile convert(s.ConvertFile);
        s.MainConvertFrom = convert.readString(QStringLiteral("Convert"), fromName);
        // With MainConvertTo=X in the local ini, this reads key X of [Convert] in the conversion
        // file; a missing key gives an empty text.
        s.MainConvertTo = convert.readString(QStringLiteral("Convert"), toName);

        if (mainWindow)
            RestoreWindowPlacement(mainWindow);
    } catch (...) {
        // On any failure, conversion is left in its reset state and SetTextConversion is never
        // reached. Settings already read keep their values.
        FatalError(QStringLiteral("Error reading ini-file: ") + local);
        ResetTextConversion();
        return;
    }
    // Conversion is switched on only after every file has been read.
    SetTextConversion(s.MainConvertFrom, s.MainConvertTo, s.ConvertData, s.ConvertLangIni);
}

void WriteLocalSettings(QWidget* mainWindow) {
    const TLocalSettings& s = LocalSettings();
    // Only the user name, database code and printer index are written back. A failed save is a
    // warning, not an error, and the window placement is still saved.
    IniFile ini(LocalIni());
    ini.writeString(QStringLiteral("User"), QStringLiteral("DefaultUserName"), s.DefaultUserName);
    ini.writeString(QStringLiteral("User"), QStringLiteral("DefaultDataBaseCode"), s.DefaultDataBaseCode);
    ini.writeInteger(QStringLiteral("Programm"), QStringLiteral("Printer"), s.ProgramPrinterIndex);
    if (!ini.save())
        SettingsWarning(QStringLiteral("Не удалось записать файл настроек %1: %2").arg(LocalIni(), ini.errorString()));
    if (mainWindow)
        SaveWindowPlacement(mainWindow);
}

QString DriverTypeName(int type) {
    switch (type) {
    case dtBDE: return QStringLiteral("BDE");
    case dtDBX: return QStringLiteral("DBX");
    case dtADS: return QStringLiteral("ADS");
    case dtDOA: return QStringLiteral("DOA");
    case dtADO: return QStringLiteral("ADO");
    default: return QStringLiteral("none");
    }
}

// The name is trimmed and compared in upper case, so " dbx " gives dtDBX. Any name other than DBX,
// BDE, DOA or ADS gives dtNone.
int DriverTypeOfName(const QString& name) {
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("DBX"))
        return dtDBX;
    if (n == QLatin1String("BDE"))
        return dtBDE;
    if (n == QLatin1String("DOA"))
        return dtDOA;
    if (n == QLatin1String("ADS"))
        return dtADS;
    return dtNone;
}

// Only the name INIFILE, in any case and trimmed, maps to a file. Any other name or driver type
// gives an empty text, which the readers below report as an empty name.
QString ConnectionIniFileName(const QString& name, int driverType) {
    if (name.trimmed().toUpper() != QLatin1String("INIFILE"))
        return QString();
    const TLocalSettings& s = LocalSettings();
    switch (driverType) {
    case dtBDE: return s.BDEConnectFile;
    case dtDBX: return s.DBXConnectFile;
    case dtADS: return s.ADSConnectFile;
    case dtDOA: return s.DOAConnectFile;
    case dtADO: return s.ADOConnectFile;
    default: return QString();
    }
}

void ListConnections(QStringList& list, int driverType, bool onlyDefaults, bool withType) {
    list.clear();
    const QString file = ConnectionIniFileName(QStringLiteral("INIFILE"), driverType);
    if (!usableSettingsFile(file, QStringLiteral("Connection ini-file name is empty")))
        return;
    IniFile ini(file);
    for (const QString& section : ini.sections()) {
        // The ADS file's SETTINGS section holds the values read by LoadAdsSettings, not a
        // connection, so it is not listed.
        if (driverType == dtADS && section.compare(QLatin1String("SETTINGS"), Qt::CaseInsensitive) == 0)
            continue;
        // With onlyDefaults, a section is listed only when its MXCanBeDefault key reads as true;
        // an absent key counts as false.
        if (onlyDefaults &&
            !TextToBoolDef(ini.readString(section, QStringLiteral("MXCanBeDefault"), QStringLiteral("False")), false))
            continue;
        // With withType the entry is the trimmed name, '=' and the driver name, as in "MAIN=DBX";
        // without it, the section name as it stands.
        list << (withType ? section.trimmed() + QLatin1Char('=') + DriverTypeName(driverType) : section);
    }
}

void ListAllConnections(QStringList& list, bool onlyDefaults, bool withType) {
    list.clear();
    // The parts come in the order DBX, DOA, ADS, BDE, and ADO connections are not included. A
    // driver whose file is empty or unreadable shows its own error box and adds nothing.
    for (int type : {int(dtDBX), int(dtDOA), int(dtADS), int(dtBDE)}) {
        QStringList part;
        ListConnections(part, type, onlyDefaults, withType);
        list << part;
    }
}

void ReadConnectionSection(const QString& section, QStringList& list, int driverType) {
    list.clear();
    const QString file = ConnectionIniFileName(QStringLiteral("INIFILE"), driverType);
    if (!usableSettingsFile(file, QStringLiteral("Connection ini-file name is empty")))
        return;
    // The permission warning is given here, where a section's values are read, and not when only
    // section names are listed.
    warnIfReadableByOthers(file);
    list = IniFile(file).sectionValues(section);
}

void ReadDbxDriverParams(const QString& driverSection, QStringList& list) {
    list.clear();
    const QString file = LocalSettings().DBXDriversFile;
    if (!usableSettingsFile(file, QStringLiteral("DBX Driver set ini-file name is empty")))
        return;
    // The driver parameters come from DBXDriversFile, and no permission warning is given for it.
    list = IniFile(file).sectionValues(driverSection);
}

void LoadAdsSettings(TAdsSettings& settings) {
    const QString file = LocalSettings().ADSConnectFile;
    // With no ADS file, the settings keep the values passed in. With a file, each key absent from
    // SETTINGS also keeps its passed-in value, because that value is the read default.
    if (file.isEmpty())
        return;
    IniFile ini(file);
    const QString sec = QStringLiteral("SETTINGS");
    settings.DateFormat = ini.readString(sec, QStringLiteral("DateFormat"), settings.DateFormat);
    settings.NumDecimals = ini.readInteger(sec, QStringLiteral("NumDecimals"), settings.NumDecimals);
    // The current boolean is turned into text with BoolToText to serve as the default, so an
    // absent key keeps it. Text that does not parse as a boolean reads as false.
    settings.ShowDeleted =
        TextToBoolDef(ini.readString(sec, QStringLiteral("ShowDeleted"), BoolToText(settings.ShowDeleted)), false);
    settings.SetDelphiDate =
        TextToBoolDef(ini.readString(sec, QStringLiteral("SetDelphiDate"), BoolToText(settings.SetDelphiDate)), false);
    settings.NumCachedCursors = ini.readInteger(sec, QStringLiteral("NumCachedCursors"), settings.NumCachedCursors);
    settings.NumCachedTables = ini.readInteger(sec, QStringLiteral("NumCachedTables"), settings.NumCachedTables);
}

} // namespace tamsel::data

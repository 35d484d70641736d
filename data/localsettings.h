// Local settings: the local ini file beside the program and the files it names.
//
// The local ini file is named after the program file without its extension,
// followed by "W.ini" (the program "tamsel" reads "tamselW.ini"), and lies in
// the program's folder. It names the connect file, the conversion file and
// the language file; the connect file names one connection file per database
// layer. A relative path in any of these files is taken relative to the
// folder of the file that names it, never to the working folder; the fields
// below hold the resolved paths.
//
// The same file also keeps, key by key, window placements and per-window
// values (placement.h).
//
// Connection files hold login passwords in the clear (their format fixes
// that); reading one that other users of the machine may read raises a
// warning through SettingsWarning, naming the file, never a value.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace tamsel::data {

struct TLocalSettings {
    QString DefaultUserName;
    QString DefaultDataBaseCode;
    QString TempPath;
    QString ConnectFile;
    QString ConvertFile;
    QString LangFile;
    int ProgramPrinterIndex = -1;
    QString DBXConnectFile;
    QString DBXDriversFile;
    QString ADSConnectFile;
    QString DOAConnectFile;
    QString BDEConnectFile;
    QString ADOConnectFile;
    QString MainConvertFrom; // database-side alphabet
    QString MainConvertTo;   // program-side alphabet
    bool ConvertData = false;
    bool ConvertLangIni = false;
};

TLocalSettings& LocalSettings();

// The local ini file's name for a program file: the name without its folder
// and its last extension, then "W.ini".
QString LocalIniNameFor(const QString& programFile);
// Computes LocalIni from the program file (default: the running program) and
// places it in that program's folder.
void InitLocalIniName(const QString& programFile = QString());
// The full path of the local ini file ("" before InitLocalIniName).
QString LocalIni();
// Resolves a path named in the file iniFile: absolute paths stay, relative
// ones are taken from iniFile's folder, blank stays blank.
QString ResolveSettingsPath(const QString& iniFile, const QString& path);

// Reads the local ini, connect and conversion files and sets the text hooks.
// The program printer is selected through the installed selector, the main
// window (when given) gets its stored placement.
void ReadLocalSettings(QWidget* mainWindow = nullptr);
// Writes the last user name, database code and program printer back into the
// local ini file, keeping every other line, then the main window's placement.
void WriteLocalSettings(QWidget* mainWindow = nullptr);
// Back to the start values with every hook the identity and no local ini
// file named (tests).
void ResetLocalSettings();

// Shows the text in the plain error dialog, then asks the application to end
// when its message loop next runs. Returns; the caller goes on.
void FatalError(const QString& text);
// True once FatalError was called; a program that has not started its
// message loop yet checks it before starting.
bool FatalErrorRaised();

// The program printer's selection (reports module): (show messages) -> a
// printer was selected. Called while the settings are read.
void SetProgramPrinterSelector(std::function<bool(bool)> selector);

// Where settings warnings go: the installed sink (tests), else the message
// window's log when one is installed (as a warning, which the clearing at the
// start of a run leaves), else standard error.
void SetSettingsWarningSink(std::function<void(const QString&)> sink);
void SettingsWarning(const QString& text);
// Once per file and settings reading: when users other than the file's owner
// may read it, the warning text with %1 replaced by the file's full path.
void WarnIfReadableByOthers(const QString& file, const QString& text);

// Driver types of the database layers.
enum TDriverType : int { dtNone = 0, dtBDE = 1, dtDBX = 2, dtADS = 3, dtDOA = 4, dtADO = 5 };

// "none", "BDE", "DBX", "ADS", "DOA", "ADO"; "none" for other values.
QString DriverTypeName(int type);
// "DBX" 2, "BDE" 1, "DOA" 4, "ADS" 3 (trimmed, any case); anything else 0.
int DriverTypeOfName(const QString& name);
// The connection file of a driver type for the pseudo name "INIFILE"; any
// other name or type gives "".
QString ConnectionIniFileName(const QString& name, int driverType);

// Connection names of one layer's file for the login dialog; the Advantage
// file's SETTINGS section is never listed. With onlyDefaults only sections
// whose MXCanBeDefault is true; with withType each line is "NAME=DBX".
void ListConnections(QStringList& list, int driverType, bool onlyDefaults, bool withType);
// The lists of dbExpress, Oracle, Advantage and BDE, in this order.
void ListAllConnections(QStringList& list, bool onlyDefaults, bool withType);
// The name=value lines of one connection section (cleared first).
void ReadConnectionSection(const QString& section, QStringList& list, int driverType);
// The name=value lines of one section of the dbExpress drivers file.
void ReadDbxDriverParams(const QString& driverSection, QStringList& list);

// The Advantage client settings of the main data module.
struct TAdsSettings {
    QString DateFormat = QStringLiteral("dd.MM.yyyy");
    int NumDecimals = 2;
    bool SetDelphiDate = true;
    bool ShowDeleted = true;
    int NumCachedTables = 0;
    int NumCachedCursors = 25;
};
// Applies [SETTINGS] of the Advantage connection file; nothing when no such
// file is named (so a machine without Advantage connections can log in).
void LoadAdsSettings(TAdsSettings& settings);

} // namespace tamsel::data

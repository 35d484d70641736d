/*
 * Reads the language ini file into the one process-wide TLanguageSettings and records whether that
 * read got to its end. The loaded flag is set only after the last key, so any failure leaves it
 * false. Each button caption falls back key by key to the struct's built-in text, and a blank
 * progress colour falls back to the palette highlight.
 */
#include "data/languagesettings.h"

#include "data/localsettings.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "platform/ini/inifile.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>
#include <stdexcept>

namespace tamsel::data {

namespace {

bool& languageLoadedFlag() {
    static bool loaded = false;
    return loaded;
}

QColor systemHighlight() {
    // The palette is asked only when the application object is a QGuiApplication; a run without
    // one, or with a plain core application, gets the fixed colour below.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(QPalette::Highlight);
    return QColor(0x30, 0x8c, 0xc6);
}

} // namespace

TLanguageSettings& LanguageSettings() {
    static TLanguageSettings settings;
    return settings;
}

bool LanguageLoaded() { return languageLoadedFlag(); }

void SetLanguageLoaded(bool loaded) { languageLoadedFlag() = loaded; }

void ResetLanguageSettings() {
    LanguageSettings() = TLanguageSettings();
    SetLanguageLoaded(false);
}

void ReadLanguageFile(QWidget* mainWindow) {
    const QString file = LocalSettings().LangFile;
    if (file.trimmed().isEmpty())
        FatalError(QStringLiteral("Language ini-file name is empty"));
    TLanguageSettings& l = LanguageSettings();
    try {
        QFileInfo fi(file);
        // A missing file passes this check and reads as empty, so every key takes its default.
        // Only an existing entry that is not a readable file is thrown into the fatal error below.
        if (fi.exists() && !(fi.isFile() && fi.isReadable()))
            throw std::runtime_error("unreadable language file");
        tamsel::ini::IniFile ini(file);

        const QString colour = ini.readString(QStringLiteral("Picture"), QStringLiteral("ProgressColor"));
        // A blank ProgressColor key means the system highlight; any other text is looked up by
        // ColorByName and converted by ColorFromTColor.
        l.ProgressColor = colour.trimmed().isEmpty() ? systemHighlight() : ColorFromTColor(ColorByName(colour));

        l.Title = ini.readString(QStringLiteral("Main"), QStringLiteral("Title"), QStringLiteral("Tamsel"));
        // The window caption gets the title as read, while the message-box captions below also
        // pass through LanguageText.
        if (mainWindow)
            mainWindow->setWindowTitle(l.Title);

        const QString mb = QStringLiteral("MessageBox");
        l.TitleWarning = LanguageText(ini.readString(mb, QStringLiteral("TitleWarning"), QStringLiteral("Warning")));
        l.TitleError = LanguageText(ini.readString(mb, QStringLiteral("TitleError"), QStringLiteral("Error")));
        l.TitleInformation =
            LanguageText(ini.readString(mb, QStringLiteral("TitleInformation"), QStringLiteral("Information")));
        l.TitleConfirm = LanguageText(ini.readString(mb, QStringLiteral("TitleConfirm"), QStringLiteral("Confirm")));
        static const char* const keys[11] = {"btYes",   "btNo",    "btOK",     "btCancel", "btHelp",    "btAbort",
                                             "btRetry", "btIgnore", "btAll",   "btNoToAll", "btYesToAll"};
        // A freshly built struct supplies each button's fallback, so a caption missing from the
        // file returns to its built-in text instead of keeping one from an earlier read.
        const TLanguageSettings defaults;
        for (int i = 0; i < 11; ++i)
            l.ButtonCaptions[i] = LanguageText(ini.readString(mb, QLatin1String(keys[i]), defaults.ButtonCaptions[i]));

        const QString mp = QStringLiteral("MainMenuPictures");
        l.MenuPictureSize = ini.readInteger(mp, QStringLiteral("SIZE"), 16);
        // The PATH value is converted from database text first, then resolved against the language
        // file's own folder.
        l.MenuPicturePath = ResolveSettingsPath(file, FromDatabaseText(ini.readString(mp, QStringLiteral("PATH"))));
        l.MenuPictureMask = ini.readInteger(mp, QStringLiteral("ColorMask"), 16711935);
        SetLanguageLoaded(true);
    } catch (...) {
        FatalError(QStringLiteral("Error reading language file: ") + file);
    }
}

} // namespace tamsel::data

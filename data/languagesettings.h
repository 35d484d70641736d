// The language file: window title, message-box captions and button texts,
// progress colour and the menu pictures' size, folder and mask colour.
//
// ReadLanguageFile runs once at start-up, right after ReadLocalSettings.
// Until it has read the file to its end LanguageLoaded() is false, and the
// message boxes show the plain error dialog instead of their own window.
#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tamsel::data {

struct TLanguageSettings {
    QString Title = QStringLiteral("Tamsel");
    QColor ProgressColor; // invalid until read: the system highlight colour
    QString TitleWarning = QStringLiteral("Warning");
    QString TitleError = QStringLiteral("Error");
    QString TitleInformation = QStringLiteral("Information");
    QString TitleConfirm = QStringLiteral("Confirm");
    // Captions of btYes .. btYesToAll, indexed by TMessageButton.
    QString ButtonCaptions[11] = {
        QStringLiteral("Yes"),   QStringLiteral("No"),     QStringLiteral("OK"),
        QStringLiteral("Cancel"), QStringLiteral("Help"),  QStringLiteral("Abort"),
        QStringLiteral("Retry"), QStringLiteral("Ignore"), QStringLiteral("All"),
        QStringLiteral("No to All"), QStringLiteral("Yes to All")};
    int MenuPictureSize = 16;
    QString MenuPicturePath; // ends with the path separator when set
    int MenuPictureMask = 16711935; // $FF00FF, red in the low byte
};

TLanguageSettings& LanguageSettings();
bool LanguageLoaded();
void SetLanguageLoaded(bool loaded);

// Reads LocalSettings().LangFile. A blank name is a fatal error (reading goes
// on with the defaults); a failure while reading is the fatal error
// "Error reading language file: " + the file name. The main window, when
// given, gets the title as its caption.
void ReadLanguageFile(QWidget* mainWindow = nullptr);

// Back to the built-in defaults with LanguageLoaded off (tests).
void ResetLanguageSettings();

} // namespace tamsel::data

// TAboutFm: the "О программе..." window: the program's title, its version
// and the version of Qt it runs on, in a window sized to show its caption
// and texts whole.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tamsel::workbench {

// The program's version, as the build gives it.
QString ProgramVersion();

class TAboutFm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutFm(QWidget* parent = nullptr);

    // Shows the title (the language file's, which may change between
    // showings) and the versions.
    void SetTitle(const QString& title);

    QLabel* TitleLb;
    QLabel* VersionLb;
    QLabel* QtVersionLb;
    QPushButton* OkBt;
};

} // namespace tamsel::workbench

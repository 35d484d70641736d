// TSettingsFRM: the display settings of a cube window ("Настройки
// отображения Куба"): grid style, colour scheme and word wrap on the first
// page, the colours and fonts of the grid and of totals on the second.
// Created for each use; loaded from the grid and the window, written back
// on "Ok".
#pragma once

#include <QDialog>
#include <map>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace tamsel::olap {

class TCubeFm;

class TSettingsFRM : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsFRM(TCubeFm* window);

    QTabWidget* Pages;
    QRadioButton *rbNormal, *rbXP, *rbHighestIsHot, *rbHighestIsCold;
    QCheckBox* WordWrapCB;
    // Colour and font panels by name ("BackgroundColorPanel", ...).
    std::map<QString, QPushButton*> ColorPanels, FontPanels;

    QColor PanelColor(const QString& name) const;
    void SetPanelColor(const QString& name, const QColor& color);
    QFont PanelFont(const QString& name) const;
    void SetPanelFont(const QString& name, const QFont& font);

    // From the grid and the window; and back.
    void Load();
    void Store();

private:
    TCubeFm* window_;
};

}  // namespace tamsel::olap

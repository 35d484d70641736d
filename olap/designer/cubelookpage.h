// The designer's look tab: the controls behind the look section of a cube
// definition (style, colour scheme, word wrap, the switch that ignores
// colours and fonts, a borrowed template's id, and fifteen colours and
// fonts, each with a "use the default" box).
//
// The page holds its state in its controls; Visual() reads them all and
// SetVisual() sets them all. Reading a definition starts from ReadStart():
// the current state with the data and subtotal cell colours set to the
// window colour, the three font-colour panels to their font's colour and
// the headings font made bold, so that a section without those keys shows
// the defaults a fresh designer would.
#pragma once

#include "olap/engine/cubedefinition.h"
#include "olap/grid/cubelookconvert.h"

#include <QColor>
#include <QFont>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;

namespace tamsel::olap {


// A sample panel: shows a colour, or a font on the button face colour; a
// click (or Space, Enter) asks for a new one.
class TLookSample : public QWidget {
    Q_OBJECT
public:
    TLookSample(bool isFont, QWidget* parent = nullptr);
    bool IsFont() const { return isFont_; }
    qint32 Color = kClBtnFace;
    TCubeFontDef Font;
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool isFont_;
};

class TCubeLookPage : public QWidget {
    Q_OBJECT
public:
    explicit TCubeLookPage(QWidget* parent = nullptr);

    TCubeVisual Visual() const;
    void SetVisual(const TCubeVisual& visual);
    TCubeVisual ReadStart() const;
    // What "По умолчанию" gives a colour or font row.
    static qint32 DefaultColor(int item);
    static TCubeFontDef DefaultFont(int item);
    // Asks for a new colour or font of a row (through the designer's
    // dialogs); on OK the panel takes it and the row's box is unticked.
    void ChooseColor(int item);
    void ChooseFont(int item);
    // The user ticked or unticked a row's box.
    void DefaultClicked(bool isFont, int item);

    // Runs on every change the user makes.
    std::function<void()> OnChanged;

    QCheckBox* TemplateUseCb;
    QLineEdit* TemplateIdEd;
    QTabWidget* SubPages;
    QRadioButton* NormalRb;
    QRadioButton* XPRb;
    QRadioButton* HotRb;
    QRadioButton* ColdRb;
    QCheckBox* WordWrapCb;
    QCheckBox* ColorFontNotUsedCb;
    std::array<TLookSample*, kCubeColorCount> ColorPanels{};
    std::array<QCheckBox*, kCubeColorCount> ColorBoxes{};
    std::array<TLookSample*, kCubeFontCount> FontPanels{};
    std::array<QCheckBox*, kCubeFontCount> FontBoxes{};

private:
    void changed();
    bool loading_ = false;
};

}  // namespace tamsel::olap

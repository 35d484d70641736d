/*
 * Builds the look tab and moves its state between the controls and a TCubeVisual. Each TLookSample
 * panel shows one colour or font and calls OnClick on a click inside it or on Space or Enter; the
 * page wires these to ChooseColor or ChooseFont, which go through the replaceable
 * CubeDesignDialogs handlers. Every user change ends in changed(), which calls OnChanged unless
 * SetVisual is filling the controls. Panel and box arrays are indexed by colour or font number,
 * not by grid row.
 */
#include "olap/designer/cubelookpage.h"

#include "olap/designer/cubedesignhandlers.h"
#include "olap/grid/syscolors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace tamsel::olap {

// ---- TLookSample ----

TLookSample::TLookSample(bool isFont, QWidget* parent) : QWidget(parent), isFont_(isFont) {
    // Strong focus lets Tab and clicks reach the panel, so Space and Enter work and the focus
    // border shows. Font panels are twice as wide, to fit the font name.
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(isFont ? 120 : 60, 22);
    setCursor(Qt::PointingHandCursor);
}

void TLookSample::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shrunk by one pixel so that the border drawn with drawRect stays inside the widget.
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, isFont_ ? syscolors::clBtnFace : CubeColorToQColor(Color));
    // The border takes the highlight colour while the panel has focus.
    p.setPen(hasFocus() ? syscolors::clHighlight : syscolors::clBtnShadow);
    p.drawRect(r);
    if (isFont_) {
        // A font panel writes the font's name in that font and in the font's colour.
        p.setFont(CubeFontToQFont(Font));
        p.setPen(CubeColorToQColor(Font.Color));
        p.drawText(r, Qt::AlignCenter, Font.Name);
    }
}

void TLookSample::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Fires only when the button is released over the panel, so pressing and then dragging off it
    // does nothing.
    if (rect().contains(event->position().toPoint()) && OnClick)
        OnClick();
}

void TLookSample::keyPressEvent(QKeyEvent* event) {
    // A key counts as a click only when a handler is set; otherwise it goes on to QWidget.
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        OnClick) {
        OnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- TCubeLookPage ----

namespace {

// A colour row: its label, which may contain line breaks, and the colour number it edits.
struct ColorRow {
    const char* label;
    int item;
};
// The colour rows in the order they stand on the page.
const ColorRow kColorRows[] = {
    {"Цвет заголовков", vcCaption},
    {"Цвет подписей", vcLabel},
    {"Цвет данных", vcData},
    {"Цвет панели\nизмерений", vcDimPanel},
    {"Цвет фона", vcBackground},
    {"Цвет линий\nтаблицы", vcGridLine},
    {"Цвет итогов", vcLabelSum},
    {"Цвет фона данных\nитогов", vcSubTotalCell},
    {"Цвет шрифта итогов", vcSubTotalFont},
    {"Цвет шрифта\nданных итогов", vcSubTotalDataFont},
    {"Цвет шрифта\nразворачивающихся\nузлов", vcExpandableNodeFont},
};
// Labels of the four font rows, indexed by font number.
const char* const kFontLabels[kCubeFontCount] = {"Шрифт заголовков", "Шрифт подписей", "Шрифт данных",
                                                 "Шрифт панели\nизмерений"};

}  // namespace

TCubeLookPage::TCubeLookPage(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    TemplateUseCb = new QCheckBox(QStringLiteral("Брать оформление из Шаблона Куба с ID="), this);
    TemplateUseCb->setObjectName(QStringLiteral("TEMPLATEUSE"));
    TemplateIdEd = new QLineEdit(this);
    TemplateIdEd->setObjectName(QStringLiteral("TEMPLATENAME"));
    TemplateIdEd->setValidator(new QIntValidator(TemplateIdEd));
    TemplateIdEd->setMaximumWidth(100);
    bar->addWidget(TemplateUseCb);
    bar->addWidget(TemplateIdEd);
    bar->addStretch();
    layout->addLayout(bar);

    SubPages = new QTabWidget(this);
    layout->addWidget(SubPages);

    auto* general = new QWidget;
    auto* gl = new QVBoxLayout(general);
    auto* styleGb = new QGroupBox(QStringLiteral("Стиль"), general);
    auto* sl = new QVBoxLayout(styleGb);
    NormalRb = new QRadioButton(QStringLiteral("Плоский"), styleGb);
    XPRb = new QRadioButton(QStringLiteral("Как Windows XP"), styleGb);
    sl->addWidget(NormalRb);
    sl->addWidget(XPRb);
    auto* schemeGb = new QGroupBox(QStringLiteral("Цветовая схема"), general);
    auto* cl = new QVBoxLayout(schemeGb);
    HotRb = new QRadioButton(QStringLiteral("Большее значение - ярче"), schemeGb);
    ColdRb = new QRadioButton(QStringLiteral("Большее значение - темнее"), schemeGb);
    cl->addWidget(HotRb);
    cl->addWidget(ColdRb);
    WordWrapCb = new QCheckBox(QStringLiteral("Переносить по словам"), general);
    ColorFontNotUsedCb = new QCheckBox(QStringLiteral("Не использовать настройки Цвет/Шрифт"), general);
    gl->addWidget(styleGb);
    gl->addWidget(schemeGb);
    gl->addWidget(WordWrapCb);
    gl->addWidget(ColorFontNotUsedCb);
    gl->addStretch();
    SubPages->addTab(general, QStringLiteral("Общее"));

    auto* colors = new QWidget;
    auto* grid = new QGridLayout(colors);
    int row = 0;
    for (const ColorRow& cr : kColorRows) {
        auto* label = new QLabel(QString::fromUtf8(cr.label), colors);
        auto* panel = new TLookSample(false, colors);
        panel->setObjectName(CubeColorValueKey(cr.item));
        auto* box = new QCheckBox(QStringLiteral("По умолчанию"), colors);
        box->setObjectName(CubeColorDefaultKey(cr.item));
        label->setBuddy(panel);
        grid->addWidget(label, row, 0);
        grid->addWidget(panel, row, 1);
        grid->addWidget(box, row, 2);
        // item is copied into the lambdas, so each panel and box edits its own entry; the arrays
        // are filled by colour number, not by row.
        const int item = cr.item;
        panel->OnClick = [this, item] { ChooseColor(item); };
        // clicked fires only on user action, not on setChecked, so SetVisual and ChooseColor never
        // reach DefaultClicked.
        connect(box, &QCheckBox::clicked, this, [this, item] { DefaultClicked(false, item); });
        ColorPanels[size_t(item)] = panel;
        ColorBoxes[size_t(item)] = box;
        ++row;
    }
    for (int item = 0; item < kCubeFontCount; ++item) {
        auto* label = new QLabel(QString::fromUtf8(kFontLabels[item]), colors);
        auto* panel = new TLookSample(true, colors);
        panel->setObjectName(CubeFontKey(item));
        auto* box = new QCheckBox(QStringLiteral("По умолчанию"), colors);
        box->setObjectName(CubeFontDefaultKey(item));
        label->setBuddy(panel);
        // Font rows sit in rows 0 to 3 of columns 4 to 6, beside the first colour rows.
        grid->addWidget(label, item, 4);
        grid->addWidget(panel, item, 5);
        grid->addWidget(box, item, 6);
        panel->OnClick = [this, item] { ChooseFont(item); };
        connect(box, &QCheckBox::clicked, this, [this, item] { DefaultClicked(true, item); });
        FontPanels[size_t(item)] = panel;
        FontBoxes[size_t(item)] = box;
    }
    // Column 3 is an empty gap of at least 24 pixels between colours and fonts. The stretch row
    // under the last colour row and column 7 keep the grid packed to the top left.
    grid->setColumnMinimumWidth(3, 24);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(7, 1);
    SubPages->addTab(colors, QStringLiteral("Цвет/Шрифт"));

    // Initial state: the button face colour on every colour panel, the
    // standard font on every font panel, no box ticked.
    TCubeVisual initial;
    initial.Colors.fill(kClBtnFace);
    initial.Fonts.fill(TCubeFontDef());
    // When initial has neither style nor scheme set, SetVisual turns on NormalRb and HotRb.
    SetVisual(initial);

    // The change signals are connected only after the initial state is set.
    for (QCheckBox* box : {TemplateUseCb, WordWrapCb, ColorFontNotUsedCb})
        connect(box, &QCheckBox::clicked, this, [this] { changed(); });
    for (QRadioButton* rb : {NormalRb, XPRb, HotRb, ColdRb})
        connect(rb, &QRadioButton::clicked, this, [this] { changed(); });
    connect(TemplateIdEd, &QLineEdit::textChanged, this, [this] { changed(); });
}

void TCubeLookPage::changed() {
    if (!loading_ && OnChanged)
        OnChanged();
}

TCubeVisual TCubeLookPage::Visual() const {
    TCubeVisual v;
    v.ColorFontNotUsed = ColorFontNotUsedCb->isChecked();
    v.TemplateUse = TemplateUseCb->isChecked();
    v.WordWrap = WordWrapCb->isChecked();
    v.TemplateName = TemplateIdEd->text().trimmed();
    v.Normal = NormalRb->isChecked();
    v.XP = XPRb->isChecked();
    v.HighestIsHot = HotRb->isChecked();
    v.HighestIsCold = ColdRb->isChecked();
    for (int i = 0; i < kCubeColorCount; ++i) {
        v.Colors[size_t(i)] = ColorPanels[size_t(i)]->Color;
        v.ColorDefault[size_t(i)] = ColorBoxes[size_t(i)]->isChecked();
    }
    for (int i = 0; i < kCubeFontCount; ++i) {
        v.Fonts[size_t(i)] = FontPanels[size_t(i)]->Font;
        v.FontDefault[size_t(i)] = FontBoxes[size_t(i)]->isChecked();
    }
    return v;
}

void TCubeLookPage::SetVisual(const TCubeVisual& v) {
    // setText fires textChanged, and loading_ keeps that and every other programmatic change from
    // reaching OnChanged until the end.
    loading_ = true;
    ColorFontNotUsedCb->setChecked(v.ColorFontNotUsed);
    TemplateUseCb->setChecked(v.TemplateUse);
    TemplateIdEd->setText(v.TemplateName);
    // Two radio buttons of a group: the one that is on wins; the second is
    // read last, as the section lists it last.
    NormalRb->setChecked(v.Normal);
    XPRb->setChecked(v.XP);
    // With neither style set, Plain is chosen; the scheme below falls back to Hot the same way.
    if (!v.Normal && !v.XP)
        NormalRb->setChecked(true);
    HotRb->setChecked(v.HighestIsHot);
    ColdRb->setChecked(v.HighestIsCold);
    if (!v.HighestIsHot && !v.HighestIsCold)
        HotRb->setChecked(true);
    WordWrapCb->setChecked(v.WordWrap);
    for (int i = 0; i < kCubeColorCount; ++i) {
        ColorPanels[size_t(i)]->Color = v.Colors[size_t(i)];
        // Color and Font are plain members, so each panel needs update() to repaint.
        ColorPanels[size_t(i)]->update();
        ColorBoxes[size_t(i)]->setChecked(v.ColorDefault[size_t(i)]);
    }
    for (int i = 0; i < kCubeFontCount; ++i) {
        FontPanels[size_t(i)]->Font = v.Fonts[size_t(i)];
        FontPanels[size_t(i)]->update();
        FontBoxes[size_t(i)]->setChecked(v.FontDefault[size_t(i)]);
    }
    loading_ = false;
}

TCubeVisual TCubeLookPage::ReadStart() const {
    TCubeVisual v = Visual();
    // Only these entries differ from Visual(); the caption font keeps its other style bits and
    // gains bold.
    v.Colors[vcData] = kClWindow;
    v.Fonts[vfCaption].Style |= fsBold;
    v.Colors[vcSubTotalCell] = kClWindow;
    // The font-colour panels start from their own font's colour, which is
    // the standard font colour.
    for (int item : {vcSubTotalFont, vcSubTotalDataFont, vcExpandableNodeFont})
        v.Colors[size_t(item)] = TCubeFontDef().Color;
    return v;
}

qint32 TCubeLookPage::DefaultColor(int item) {
    switch (item) {
    // Example: vcData and vcSubTotalCell give the window colour, while vcCaption falls through to
    // the button face colour.
    case vcData:
    case vcSubTotalCell: return kClWindow;
    case vcSubTotalFont:
    case vcSubTotalDataFont:
    case vcExpandableNodeFont: return TCubeFontDef().Color;
    default: return kClBtnFace;
    }
}

TCubeFontDef TCubeLookPage::DefaultFont(int item) {
    TCubeFontDef font;
    // Only the caption font is bold by default; every other font is the standard TCubeFontDef.
    if (item == vfCaption)
        font.Style = fsBold;
    return font;
}

void TCubeLookPage::ChooseColor(int item) {
    TLookSample* panel = ColorPanels[size_t(item)];
    QColor color = CubeColorToQColor(panel->Color);
    // With no colour dialog installed, or a cancelled one, the panel stays as it was.
    if (!CubeDesignDialogs().Color || !CubeDesignDialogs().Color(this, color))
        return;
    panel->Color = QColorToCubeColor(color);
    panel->update();
    // A chosen colour is no longer the default, so the box is unticked. setChecked emits no
    // clicked, so changed() is called here.
    ColorBoxes[size_t(item)]->setChecked(false);
    changed();
}

void TCubeLookPage::ChooseFont(int item) {
    TLookSample* panel = FontPanels[size_t(item)];
    QFont font = CubeFontToQFont(panel->Font);
    if (!CubeDesignDialogs().Font || !CubeDesignDialogs().Font(this, font))
        return;
    // The panel's current font colour is passed to QFontToCubeFont together with the chosen font.
    panel->Font = QFontToCubeFont(font, panel->Font.Color);
    panel->update();
    FontBoxes[size_t(item)]->setChecked(false);
    changed();
}

void TCubeLookPage::DefaultClicked(bool isFont, int item) {
    if (isFont) {
        // Ticking resets the panel to DefaultFont, and unticking keeps the current font; either
        // way the change is reported. Colour rows work the same with DefaultColor.
        if (FontBoxes[size_t(item)]->isChecked()) {
            FontPanels[size_t(item)]->Font = DefaultFont(item);
            FontPanels[size_t(item)]->update();
        }
    } else if (ColorBoxes[size_t(item)]->isChecked()) {
        ColorPanels[size_t(item)]->Color = DefaultColor(item);
        ColorPanels[size_t(item)]->update();
    }
    changed();
}

}  // namespace tamsel::olap

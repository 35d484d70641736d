/*
 * Builds the cube window's display-settings dialog and copies settings between it and the window's
 * grid. One tab holds radio buttons for the style and colour scheme plus a word-wrap box; the
 * other lays out one push button per colour and per font. Each button holds its own value: a
 * colour in its "panelColor" property (also painted as its background), a font as its own font.
 * The constructor calls Load, so the buttons start from the grid's visual settings and three
 * colours kept on the window. Edits stay in the dialog until ShowSettings calls Store, which it
 * does only after "Ok".
 */
#include "olap/window/settingsform.h"

#include "olap/grid/hiercubegrid.h"
#include "olap/grid/stddialogs.h"
#include "olap/window/cubefm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tamsel::olap {

namespace {

// name becomes the button's object name and its key in ColorPanels or FontPanels; Load and Store
// look buttons up by these same literals, so a renamed entry makes std::map::at throw there.
struct PanelDef {
    const char* name;
    const char* caption;
};

// Ten colour entries, laid out in two columns of five rows each.
const PanelDef kColorPanels[] = {
    {"BackgroundColorPanel", "Цвет фона"},
    {"CaptionColorPanel", "Цвет заголовков"},
    {"DimPanelColorPanel", "Цвет панели\r\nизмерений"},
    {"LabelColorPanel", "Цвет подписей"},
    {"DataColorPanel", "Цвет данных"},
    {"GridLineColorPanel", "Цвет линий\r\nтаблицы"},
    {"LabelSumColorPanel", "Цвет итогов"},
    {"SubTotalCellColorPn", "Цвет фона данных\r\nитогов"},
    {"SubTotalFontColorPn", "Цвет шрифта итогов"},
    {"ExpandableNodeFontColorPn", "Цвет шрифта \r\nразворачивающихся\r\nузлов"},
};

// Four font entries, placed on the rows below the five colour rows.
const PanelDef kFontPanels[] = {
    {"CaptionFontPanel", "Шрифт заголовков"},
    {"LabelFontPanel", "Шрифт подписей"},
    {"DataFontPanel", "Шрифт данных"},
    {"DimPanelFontPanel", "Шрифт панели\r\nизмерений"},
};

// Label texts keep their line breaks; Qt wants a plain newline.
QString labelText(const char* caption) { return QString::fromUtf8(caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

TSettingsFRM::TSettingsFRM(TCubeFm* window) : QDialog(window), window_(window) {
    setWindowTitle(QStringLiteral("Настройки отображения Куба"));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    layout->addWidget(Pages);

    // The page is created without a parent; addTab reparents it to the tab widget, which then owns
    // it.
    auto* general = new QWidget;
    auto* g = new QVBoxLayout(general);
    auto* styleBox = new QGroupBox(QStringLiteral("Стиль"), general);
    auto* sl = new QVBoxLayout(styleBox);
    // Radio buttons sharing a parent are auto-exclusive, so each group box allows one choice.
    rbNormal = new QRadioButton(QStringLiteral("Плоский"), styleBox);
    rbXP = new QRadioButton(QStringLiteral("Как Windows XP"), styleBox);
    sl->addWidget(rbNormal);
    sl->addWidget(rbXP);
    auto* schemaBox = new QGroupBox(QStringLiteral("Цветовая схема"), general);
    auto* cl = new QVBoxLayout(schemaBox);
    rbHighestIsHot = new QRadioButton(QStringLiteral("Большее значение - ярче"), schemaBox);
    rbHighestIsCold = new QRadioButton(QStringLiteral("Большее значение - темнее"), schemaBox);
    cl->addWidget(rbHighestIsHot);
    cl->addWidget(rbHighestIsCold);
    WordWrapCB = new QCheckBox(QStringLiteral("Переносить по словам"), general);
    g->addWidget(styleBox);
    g->addWidget(schemaBox);
    g->addWidget(WordWrapCB);
    g->addStretch();
    Pages->addTab(general, QStringLiteral("Общее"));

    auto* colors = new QWidget;
    auto* grid = new QGridLayout(colors);
    int row = 0;
    for (const PanelDef& d : kColorPanels) {
        auto* button = new QPushButton(colors);
        button->setObjectName(QString::fromLatin1(d.name));
        button->setFixedSize(60, 24);
        ColorPanels[button->objectName()] = button;
        // Entry k goes to grid row k % 5 and column pair (k / 5) * 2: entry 7
        // ("LabelSumColorPanel") lands on row 2, label in column 2 and button in column 3.
        grid->addWidget(new QLabel(labelText(d.caption), colors), row % 5, (row / 5) * 2);
        grid->addWidget(button, row % 5, (row / 5) * 2 + 1);
        // The lambda reads the button's current colour on each click, so the dialog starts from
        // the last chosen value; only when ChooseColor returns true is c written back to the
        // button.
        connect(button, &QPushButton::clicked, this, [this, button] {
            QColor c = PanelColor(button->objectName());
            if (ChooseColor(this, c))
                SetPanelColor(button->objectName(), c);
        });
        ++row;
    }
    row = 0;
    for (const PanelDef& d : kFontPanels) {
        auto* button = new QPushButton(colors);
        button->setObjectName(QString::fromLatin1(d.name));
        FontPanels[button->objectName()] = button;
        // Font rows start at row 5, under the colour grid; each button spans columns 1 to 3,
        // giving room for the family name it shows.
        grid->addWidget(new QLabel(labelText(d.caption), colors), 5 + row, 0);
        grid->addWidget(button, 5 + row, 1, 1, 3);
        connect(button, &QPushButton::clicked, this, [this, button] {
            QFont f = PanelFont(button->objectName());
            if (ChooseFont(this, f))
                SetPanelFont(button->objectName(), f);
        });
        ++row;
    }
    Pages->addTab(colors, QStringLiteral("Цвет/Шрифт"));
    // Opens on the general page, since adding the colour tab could otherwise leave the last added
    // page in view.
    Pages->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    // Being the default button, "Ok" is pressed by Enter.
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs last: SetPanelColor and SetPanelFont look up ColorPanels and FontPanels, which are
    // filled only by the loops above.
    Load();
}

QColor TSettingsFRM::PanelColor(const QString& name) const {
    // On a button whose property was never set, value<QColor>() yields an invalid QColor; Load
    // sets every colour panel before the dialog is shown.
    return ColorPanels.at(name)->property("panelColor").value<QColor>();
}

void TSettingsFRM::SetPanelColor(const QString& name, const QColor& color) {
    QPushButton* b = ColorPanels.at(name);
    b->setProperty("panelColor", color);
    // The stylesheet uses color.name(), i.e. #rrggbb, so alpha is not shown on the button, though
    // the property keeps it.
    b->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
}

QFont TSettingsFRM::PanelFont(const QString& name) const { return FontPanels.at(name)->font(); }

void TSettingsFRM::SetPanelFont(const QString& name, const QFont& font) {
    QPushButton* b = FontPanels.at(name);
    b->setFont(font);
    // The button displays the family name in the font itself, so it previews the choice.
    b->setText(font.family());
}

void TSettingsFRM::Load() {
    TVisualSettings& vs = window_->Grid->VisualSettings();
    // A style that is neither value leaves both buttons unchecked; Store then keeps the grid's
    // style as it was.
    rbNormal->setChecked(vs.VisualStyle() == vsNormal);
    rbXP->setChecked(vs.VisualStyle() == vsXP);
    rbHighestIsHot->setChecked(vs.ColorSchema() == xhcHighestIsHot);
    rbHighestIsCold->setChecked(vs.ColorSchema() == xhcHighestIsCold);
    WordWrapCB->setChecked(vs.WordWrap());
    SetPanelColor(QStringLiteral("BackgroundColorPanel"), vs.BackgroundColor());
    SetPanelColor(QStringLiteral("CaptionColorPanel"), vs.CaptionColor());
    SetPanelColor(QStringLiteral("DimPanelColorPanel"), vs.DimPanelColor());
    SetPanelColor(QStringLiteral("LabelColorPanel"), vs.LabelColor());
    SetPanelColor(QStringLiteral("DataColorPanel"), vs.DataColor());
    SetPanelColor(QStringLiteral("GridLineColorPanel"), vs.GridLineColor());
    SetPanelColor(QStringLiteral("LabelSumColorPanel"), vs.LabelSumColor());
    // These three colours are fields of the window, not of the grid's visual settings.
    SetPanelColor(QStringLiteral("SubTotalCellColorPn"), window_->SubTotalCellColor);
    SetPanelColor(QStringLiteral("SubTotalFontColorPn"), window_->SubTotalFontColor);
    SetPanelColor(QStringLiteral("ExpandableNodeFontColorPn"), window_->ExpandableNodeFontColor);
    SetPanelFont(QStringLiteral("CaptionFontPanel"), vs.CaptionFont());
    SetPanelFont(QStringLiteral("LabelFontPanel"), vs.LabelFont());
    SetPanelFont(QStringLiteral("DataFontPanel"), vs.DataFont());
    SetPanelFont(QStringLiteral("DimPanelFontPanel"), vs.DimPanelFont());
}

void TSettingsFRM::Store() {
    TVisualSettings& vs = window_->Grid->VisualSettings();
    // The else-if chains write a value only when one button is checked, so an unchecked group
    // changes nothing.
    if (rbNormal->isChecked())
        vs.SetVisualStyle(vsNormal);
    else if (rbXP->isChecked())
        vs.SetVisualStyle(vsXP);
    if (rbHighestIsHot->isChecked())
        vs.SetColorSchema(xhcHighestIsHot);
    else if (rbHighestIsCold->isChecked())
        vs.SetColorSchema(xhcHighestIsCold);
    vs.SetWordWrap(WordWrapCB->isChecked());
    vs.SetBackgroundColor(PanelColor(QStringLiteral("BackgroundColorPanel")));
    vs.SetCaptionColor(PanelColor(QStringLiteral("CaptionColorPanel")));
    vs.SetDimPanelColor(PanelColor(QStringLiteral("DimPanelColorPanel")));
    vs.SetLabelColor(PanelColor(QStringLiteral("LabelColorPanel")));
    vs.SetDataColor(PanelColor(QStringLiteral("DataColorPanel")));
    vs.SetGridLineColor(PanelColor(QStringLiteral("GridLineColorPanel")));
    vs.SetLabelSumColor(PanelColor(QStringLiteral("LabelSumColorPanel")));
    window_->SubTotalCellColor = PanelColor(QStringLiteral("SubTotalCellColorPn"));
    window_->SubTotalFontColor = PanelColor(QStringLiteral("SubTotalFontColorPn"));
    window_->ExpandableNodeFontColor = PanelColor(QStringLiteral("ExpandableNodeFontColorPn"));
    vs.SetCaptionFont(PanelFont(QStringLiteral("CaptionFontPanel")));
    vs.SetLabelFont(PanelFont(QStringLiteral("LabelFontPanel")));
    vs.SetDataFont(PanelFont(QStringLiteral("DataFontPanel")));
    vs.SetDimPanelFont(PanelFont(QStringLiteral("DimPanelFontPanel")));
    // Repaints the grid so the new settings show at once.
    window_->Grid->update();
}

void TCubeFm::ShowSettings() {
    // A modal dialog on the stack: Cancel or closing simply destroys it, discarding every edit
    // held in its buttons.
    TSettingsFRM dialog(this);
    if (dialog.exec() == QDialog::Accepted)
        dialog.Store();
}

}  // namespace tamsel::olap

// The look tab: its initial state, what a definition without a look
// section shows, and editing colours, fonts and their default boxes.
#include "designerfixture.h"

#include "olap/designer/cubelookpage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace tamsel;
using namespace tamsel::olap;
using namespace designtest;

// A fresh page and a loaded definition without a look section do not agree. The fresh page has
// button-face colours and a plain caption, while the loaded defaults have a bold caption.
TEST_F(DesignerTest, LookWithoutSectionShowsTheDefaults) {
    TCubeLookPage fresh;
    const TCubeVisual initial = fresh.Visual();
    for (qint32 c : initial.Colors)
        EXPECT_EQ(c, kClBtnFace) << "every colour panel starts with the button face colour";
    EXPECT_EQ(initial.Fonts[vfCaption].Style, 0);
    // The Normal and Hot radio buttons are both checked on a fresh page.
    EXPECT_TRUE(fresh.NormalRb->isChecked() && fresh.HotRb->isChecked());

    fm->LoadDefinitionText("[CUBE_DATASET]\nDATASET_1=SALES\n");
    const TCubeVisual v = fm->WriteVisualSettings();
    TCubeVisual expected;  // the defaults of the look section itself
    expected.Fonts[vfCaption].Style = fsBold;
    EXPECT_EQ(v, expected);
    // Stored unchanged, the template keeps its text; once written, it gets
    // the whole look section.
    EXPECT_EQ(fm->GetDefinitionText(), "[CUBE_DATASET]\nDATASET_1=SALES\n");
    // Building and writing the definition emits every look key, even when it holds a default
    // value. Each of these keys must appear exactly as written, including an empty TEMPLATENAME
    // line that ends in CRLF.
    const QString text = CubeDefinitionText(fm->BuildDefinition());
    for (const char* key : {"TEMPLATENAME=\r\n", "DataColorPanel=-16777211", "SubTotalCellColorPn=-16777211",
                            "ExpandableNodeFontColorPn=-16777208", "CaptionFontPanel_STYLE=fsBold",
                            "ExpandableNodeFontColorCb=0"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(key))) << key;
}

// Picking a colour through the dialog unticks that panel's default box. Ticking a default box
// resets the panel to its own default, which differs per panel, and unticking the box leaves the
// value alone.
TEST_F(DesignerTest, ColoursAndFontsFollowTheirDefaultBoxes) {
    TCubeDesignDialogs dialogs = CubeDesignDialogs();
    dialogs.Color = [](QWidget*, QColor& c) {
        c = QColor(0x10, 0x20, 0x30);
        return true;
    };
    dialogs.Font = [](QWidget*, QFont& f) {
        f.setBold(true);
        f.setUnderline(true);
        return true;
    };
    // The hooks replace the colour and font pickers for every later call, so ChooseColor and
    // ChooseFont get these values without showing a window.
    SetCubeDesignDialogs(dialogs);
    TCubeLookPage* page = fm->LookPage;
    // The caption box is ticked first so the test can see that choosing a colour unticks it.
    page->ColorBoxes[vcCaption]->setChecked(true);
    fm->SetModified(false);
    page->ChooseColor(vcCaption);
    EXPECT_TRUE(fm->Modified());
    // The chosen QColor(0x10, 0x20, 0x30) is stored with red in the low byte and blue in the high
    // byte, which gives 0x302010.
    EXPECT_EQ(page->Visual().Colors[vcCaption], 0x302010);
    EXPECT_FALSE(page->ColorBoxes[vcCaption]->isChecked());
    page->ColorBoxes[vcCaption]->click();
    EXPECT_EQ(page->Visual().Colors[vcCaption], kClBtnFace);
    page->ColorBoxes[vcData]->click();
    EXPECT_EQ(page->Visual().Colors[vcData], kClWindow);
    page->ColorBoxes[vcData]->click();  // unticking leaves the panel
    EXPECT_EQ(page->Visual().Colors[vcData], kClWindow);

    page->ChooseFont(vfLabel);
    // The bold and underline chosen for the label font are written as a comma-joined style list
    // under the label font key.
    EXPECT_TRUE(fm->GetDefinitionText().contains("LabelFontPanel_STYLE=fsBold,fsUnderline"));
    // Ticking the caption font's default box puts back DefaultFont(vfCaption).
    page->FontBoxes[vfCaption]->click();
    EXPECT_EQ(page->Visual().Fonts[vfCaption], TCubeLookPage::DefaultFont(vfCaption));

    // A cancelled dialog changes nothing.
    dialogs.Color = [](QWidget*, QColor&) { return false; };
    SetCubeDesignDialogs(dialogs);
    page->ChooseColor(vcLabel);
    // The label colour keeps its initial button-face value.
    EXPECT_EQ(page->Visual().Colors[vcLabel], kClBtnFace);
}

// Each control is clicked from an unmodified state and must set Modified. Afterwards, Visual()
// reflects every click: XP replaces Normal and Cold replaces Hot.
TEST_F(DesignerTest, GeneralLookControlsMarkTheTemplateChanged) {
    TCubeLookPage* page = fm->LookPage;
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{page->TemplateUseCb, page->XPRb, page->ColdRb,
                                                                      page->WordWrapCb, page->ColorFontNotUsedCb}) {
        fm->SetModified(false);
        b->click();
        EXPECT_TRUE(fm->Modified()) << b->text().toStdString();
    }
    fm->SetModified(false);
    // Typing a template id also marks the template changed, and the typed text is kept as
    // TemplateName.
    page->TemplateIdEd->setText("15");
    EXPECT_TRUE(fm->Modified());
    const TCubeVisual v = page->Visual();
    EXPECT_TRUE(v.TemplateUse && v.XP && !v.Normal && v.HighestIsCold && !v.HighestIsHot && v.WordWrap &&
                v.ColorFontNotUsed);
    EXPECT_EQ(v.TemplateName, "15");
}

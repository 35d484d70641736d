// Ctrl+F9 in a report preview opens the save dialog; memory that runs out
// in an event of that dialog (as its file list's updates can, under a limit
// of the address space) is the "out of memory" box over the dialog, which
// stays open and works, and the preview goes on.
#include "support/deadline.h"
#include "data/messageboxui.h"
#include "platform/report/repprepared.h"
#include "reports/reppreviewfm.h"
#include "support/boxtexts.h"
#include "support/widgets/keys.h"
#include "support/widgets/modal.h"

#include <QEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <new>

using namespace tamsel;

namespace {

// An object of the dialog whose next event runs out of memory.
class TFailingPart : public QObject {
public:
    using QObject::QObject;
    int events = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (++events == 1)
            throw std::bad_alloc();
        return true;
    }
};

std::shared_ptr<report::TRepPreparedReport> OnePage() {
    auto r = std::make_shared<report::TRepPreparedReport>();
    auto page = std::make_unique<report::TRepPreparedPage>();
    page->Width = 400;
    page->Height = 300;
    auto memo = std::make_unique<report::TRepMemoView>();
    memo->Width = 200;
    memo->Height = 20;
    memo->Text = QStringLiteral("Счёт");
    page->Objects.push_back(std::move(memo));
    r->Pages.push_back(std::move(page));
    return r;
}

TEST(EventFailures, MemoryThatRunsOutInThePreviewsSaveDialogIsABoxOverTheDialog) {
    data::RecordingMessageBoxUi boxes;
    data::ScopedMessageBoxUi seam(boxes);
    QPointer<reports::TRepPreviewFm> fm = new reports::TRepPreviewFm;
    fm->setAttribute(Qt::WA_DeleteOnClose);
    fm->frPreview1->SetReport(OnePage());
    fm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fm));

    bool boxOverDialog = false, dialogWorks = false;
    test::WhenModal([&](QWidget* dialog) {
        auto* part = new TFailingPart(dialog);
        QCoreApplication::postEvent(part, new QEvent(QEvent::User));
        QCoreApplication::postEvent(part, new QEvent(QEvent::User));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, tamsel::test::kDeadlineMs));
        boxOverDialog = dialog->isVisible();
        // The dialog goes on: its next event, and what the user types.
        EXPECT_TRUE(QTest::qWaitFor([&] { return part->events == 2; }, tamsel::test::kDeadlineMs));
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            edit->setFocus();
            test::TypeText(edit, QStringLiteral("счёт"));
            dialogWorks = edit->text() == QStringLiteral("счёт");
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    test::PressKey(fm->frPreview1, Qt::CTRL | Qt::Key_F9);
    test::EndModalDrivers();
    EXPECT_TRUE(boxOverDialog) << "the dialog was gone when the box showed";
    EXPECT_TRUE(dialogWorks);
    EXPECT_EQ(test::BoxTexts(boxes), QStringList{QStringLiteral("out of memory")});

    // The preview goes on: Ctrl+F9 opens the dialog again.
    bool again = false;
    test::WhenModal([&](QWidget* dialog) {
        again = qobject_cast<QFileDialog*>(dialog) != nullptr;
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    test::PressKey(fm->frPreview1, Qt::CTRL | Qt::Key_F9);
    test::EndModalDrivers();
    EXPECT_TRUE(again);
    EXPECT_EQ(boxes.shown.size(), 1u);
    fm->close();
}

} // namespace

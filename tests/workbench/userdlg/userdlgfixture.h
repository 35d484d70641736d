// Shared set-up of the parameter dialog tests: the script host on a fresh
// SQLite database (tests/script/host/hostfixture.h) and one attended dialog,
// installed as the ENTERDLG unit's dialog; and a driver that acts on the
// dialog while a script waits in EnterStart.
#pragma once

#include "data/localsettings.h"
#include "script/host/hostfixture.h"
#include "workbench/userdlgfm.h"

#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::test {

class UserDlgTest : public ::testing::Test, public HostFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(setUpHost(HostDb::SQLite));
        dialog = std::make_unique<workbench::TUserDlgFm>();
    }
    void TearDown() override {
        dialog.reset();
        tearDownHost();
    }

    // The widget of an item's control.
    template <class W = QWidget> W* control(int index) const {
        const workbench::TMxEnter* item = dialog->Item(index);
        return item ? qobject_cast<W*>(item->Obj.data()) : nullptr;
    }

    std::unique_ptr<workbench::TUserDlgFm> dialog;
};

// The same with a local ini file of the test's own (EnterWriteObjIni,
// EnterReadObjIni).
class UserDlgLocalIniTest : public UserDlgTest {
protected:
    void SetUp() override {
        UserDlgTest::SetUp();
        data::InitLocalIniName(dir.filePath(QStringLiteral("tamsel")));
    }
    void TearDown() override {
        data::ResetLocalSettings();
        UserDlgTest::TearDown();
    }
};

// Runs steps one after the other while the dialog is shown modally, each
// once the event loop has run again; steps left when the dialog closes are
// not run. Ran() tells how many ran.
class WhileShown {
public:
    WhileShown(workbench::TUserDlgFm* dialog, std::vector<std::function<void()>> steps)
        : dialog_(dialog), steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!dialog_->isVisible())
                return;
            if (next_ < steps_.size())
                steps_[next_++]();
            else
                timer_.stop();
        });
        timer_.start(10);
    }
    size_t Ran() const { return next_; }

private:
    workbench::TUserDlgFm* dialog_;
    std::vector<std::function<void()>> steps_;
    size_t next_ = 0;
    QTimer timer_;
};

} // namespace tamsel::test

// A failure inside an action of a window (a menu item, a key, a button, a
// timer, a paint, a close, a drop) thrown out of its handler: the program's
// error box says it ("out of memory" for a failed allocation), and the
// program goes on, the same action working the next time; where it cannot
// go on, it ends with status 1 and the failure's message.
#include "support/deadline.h"
#include "base/memoryreserve.h"
#include "data/messagebox.h"
#include "data/messageboxui.h"
#include "support/addresslimit.h"
#include "support/boxtexts.h"
#include "support/widgets/keys.h"

#include <QAction>
#include <QDropEvent>
#include <QEventLoop>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

using namespace tamsel;

namespace {

enum class TKind { Menu, Key, Button, Timer, Paint, Close, Drop };

const char* KindName(TKind k) {
    switch (k) {
    case TKind::Menu: return "menu item";
    case TKind::Key: return "key";
    case TKind::Button: return "button";
    case TKind::Timer: return "timer";
    case TKind::Paint: return "paint";
    case TKind::Close: return "close";
    case TKind::Drop: return "drop";
    }
    return "?";
}

// What every handler of the window runs: the failure it is armed with (once),
// else a count of the runs that went through.
struct TAction {
    std::function<void()> failure;
    int runs = 0;
    void operator()() {
        if (failure) {
            const std::function<void()> fail = std::move(failure);
            failure = nullptr;
            fail();
        }
        ++runs;
    }
};

// A widget that takes keys, paints and drops through the action.
class TActionWidget : public QWidget {
public:
    explicit TActionWidget(TAction& action) : action_(action) {
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMinimumSize(200, 100);
    }
    bool painting = false;
    bool paintAction = false;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_F5)
            action_();
        else
            QWidget::keyPressEvent(e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!paintAction)
            return;
        painting = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{painting};
        action_();
    }
    void dragEnterEvent(QDragEnterEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
        action_();
        e->acceptProposedAction();
    }

private:
    TAction& action_;
};

// A window with a menu item, a key handler, a button, a timer, a painted
// widget, a drop target and a close handler, all running the same action.
class TActionsWindow : public QMainWindow {
public:
    explicit TActionsWindow(TAction& action) : action_(action) {
        menu = menuBar()->addMenu(QStringLiteral("Файл"));
        item = menu->addAction(QStringLiteral("Действие"));
        connect(item, &QAction::triggered, this, [this] { action_(); });
        auto* central = new QWidget(this);
        auto* layout = new QVBoxLayout(central);
        area = new TActionWidget(action);
        button = new QPushButton(QStringLiteral("Кнопка"));
        connect(button, &QPushButton::clicked, this, [this] { action_(); });
        layout->addWidget(area);
        layout->addWidget(button);
        setCentralWidget(central);
        timer.setSingleShot(true);
        connect(&timer, &QTimer::timeout, this, [this] { action_(); });
        resize(400, 300);
    }
    bool closeAction = false;

    QMenu* menu;
    QAction* item;
    TActionWidget* area;
    QPushButton* button;
    QTimer timer;

protected:
    void closeEvent(QCloseEvent* e) override {
        if (closeAction)
            action_();
        QMainWindow::closeEvent(e);
    }

private:
    TAction& action_;
};

// The boxes shown, and whether the window was painting when each showed.
class TBoxes : public data::RecordingMessageBoxUi {
public:
    int showPlainError(const QString& text) override {
        paintingAtBox.push_back(area && area->painting);
        if (during) {
            const std::function<void()> run = during; // which may change it
            run();
        }
        return RecordingMessageBoxUi::showPlainError(text);
    }
    TActionWidget* area = nullptr;
    std::vector<bool> paintingAtBox;
    // Run while a box is shown, as a modal box's own event loop runs the
    // program's other events.
    std::function<void()> during;
};

// Runs the window's action of that kind as a user runs it, and waits for
// what it does (a run, or a box).
void RunAs(TKind kind, TActionsWindow& w, const TAction& action, const TBoxes& boxes) {
    const int runs = action.runs;
    const size_t shown = boxes.shown.size();
    auto done = [&] { return action.runs > runs || boxes.shown.size() > shown; };
    switch (kind) {
    case TKind::Menu: {
        // The menu bar's title opens the menu; a click on the item runs it.
        QTest::mouseClick(w.menuBar(), Qt::LeftButton, {}, w.menuBar()->actionGeometry(w.menu->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.menu->isVisible(); }, tamsel::test::kDeadlineMs)) << "the menu did not open";
        QTest::mouseClick(w.menu, Qt::LeftButton, {}, w.menu->actionGeometry(w.item).center());
        break;
    }
    case TKind::Key: test::PressKey(w.area, Qt::Key_F5); break;
    case TKind::Button: QTest::mouseClick(w.button, Qt::LeftButton); break;
    case TKind::Timer: w.timer.start(0); break;
    case TKind::Paint:
        w.area->paintAction = true;
        w.area->update();
        break;
    case TKind::Close: w.close(); break;
    case TKind::Drop: {
        QMimeData data;
        data.setText(QStringLiteral("текст"));
        const QPoint at = w.area->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.area, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.area, &drop);
        break;
    }
    }
    EXPECT_TRUE(QTest::qWaitFor(done, 5000)) << "the action neither ran nor failed";
    if (kind == TKind::Paint) {
        // A paint that failed: its box follows the paint.
        if (action.runs == runs) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > shown; }, tamsel::test::kDeadlineMs));
        }
        w.area->paintAction = false;
    }
    QCoreApplication::processEvents();
}

struct TFailureCase {
    const char* name;
    std::function<void()> fail;
    QString box;
};

const std::vector<TFailureCase>& FailureCases() {
    static const std::vector<TFailureCase> cases{
        {"a failed allocation", [] { throw std::bad_alloc(); }, QStringLiteral("out of memory")},
        {"another exception", [] { throw std::runtime_error("сбой действия"); }, QStringLiteral("сбой действия")},
        {"an exception of no standard class", [] { throw 17; }, QStringLiteral("неизвестная ошибка")},
    };
    return cases;
}

// Every kind of action, failing with each kind of exception: one box with
// the failure's message (after the paint, for a paint), the window still
// there, and the same action running the next time.
TEST(EventFailures, EveryKindOfActionThatFailsShowsTheBoxAndTheProgramGoesOn) {
    for (TKind kind :
         {TKind::Menu, TKind::Key, TKind::Button, TKind::Timer, TKind::Paint, TKind::Close, TKind::Drop})
        for (const TFailureCase& c : FailureCases()) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", " + c.name);
            TBoxes boxes;
            data::ScopedMessageBoxUi seam(boxes);
            TAction action;
            TActionsWindow w(action);
            boxes.area = w.area;
            w.closeAction = kind == TKind::Close;
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

            action.failure = c.fail;
            RunAs(kind, w, action, boxes);
            EXPECT_EQ(test::BoxTexts(boxes), QStringList{c.box});
            EXPECT_EQ(action.runs, 0);
            ASSERT_EQ(boxes.paintingAtBox.size(), 1u);
            EXPECT_FALSE(boxes.paintingAtBox[0]) << "the box showed inside the paint";
            // A close that failed keeps the window.
            EXPECT_TRUE(w.isVisible());

            RunAs(kind, w, action, boxes);
            EXPECT_EQ(action.runs, 1) << "the action did not run again";
            EXPECT_EQ(boxes.shown.size(), 1u);
            if (kind == TKind::Close) {
                EXPECT_FALSE(w.isVisible());
            }
        }
}

// A shown window of every kind of action, its boxes recorded.
class EventFailuresInAWindow : public ::testing::Test {
protected:
    void SetUp() override {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    TBoxes boxes;
    data::ScopedMessageBoxUi seam{boxes};
    TAction action;
    TActionsWindow w{action};
};

// Failures that come while the box of another is shown (a modal box runs
// the program's events) wait for it and are told together in one box
// after it, each message once.
TEST_F(EventFailuresInAWindow, FailuresWhileABoxIsShownAreToldInOneBoxAfterIt) {
    int failed = 0;
    boxes.during = [&] {
        boxes.during = nullptr;
        for (const char* text : {"первый сбой", "второй сбой", "первый сбой"})
            QTimer::singleShot(0, &w, [text, &failed] {
                ++failed;
                throw std::runtime_error(text);
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return failed == 3; }, tamsel::test::kDeadlineMs));
        EXPECT_EQ(boxes.shown.size(), 0u) << "a box over the box";
    };
    action.failure = [] { throw std::bad_alloc(); };
    test::PressKey(w.area, Qt::Key_F5);
    QCoreApplication::processEvents();
    EXPECT_EQ(test::BoxTexts(boxes),
              (QStringList{QStringLiteral("out of memory"), QStringLiteral("первый сбой\rвторой сбой")}));
    test::PressKey(w.area, Qt::Key_F5);
    EXPECT_EQ(action.runs, 1);
}

// An object on a thread of its own whose event fails: the box comes on the
// user-interface thread, and the thread goes on with its next event.
TEST(EventFailures, AFailureOnAnotherThreadIsToldOnTheUserInterfaceThread) {
    TBoxes boxes;
    data::ScopedMessageBoxUi seam(boxes);
    QThread thread;
    thread.start();
    QObject worker;
    worker.moveToThread(&thread);
    std::atomic<int> ran{0};
    QMetaObject::invokeMethod(&worker, [] { throw std::runtime_error("сбой в потоке"); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&worker, [&ran] { ++ran; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty() && ran == 1; }, tamsel::test::kDeadlineMs));
    EXPECT_EQ(test::BoxTexts(boxes), QStringList{QStringLiteral("сбой в потоке")});
    worker.moveToThread(QThread::currentThread());
    thread.quit();
    thread.wait();
}

// A timer that fails every time it fires: three boxes in a row, then its
// failures go to standard error while the program goes on; once the user
// acts again (a key), a failure has its box again.
TEST_F(EventFailuresInAWindow, FailuresThatKeepComingGetThreeBoxesAndThenStandardError) {
    test::PressKey(w.area, Qt::Key_Escape); // the user's last action
    int failed = 0;
    QTimer failing;
    QObject::connect(&failing, &QTimer::timeout, &w, [&failed] {
        ++failed;
        throw std::runtime_error("сбой таймера");
    });
    testing::internal::CaptureStderr();
    failing.start(5);
    const bool kept = QTest::qWaitFor([&] { return failed >= 6; }, 10000);
    failing.stop();
    const QString written = QString::fromStdString(testing::internal::GetCapturedStderr());
    ASSERT_TRUE(kept);
    EXPECT_EQ(test::BoxTexts(boxes), QStringList(3, QStringLiteral("сбой таймера")));
    EXPECT_EQ(written.count(QStringLiteral("Ошибка: сбой таймера\n")), failed - 3) << written.toStdString();

    action.failure = [] { throw std::runtime_error("сбой действия"); };
    test::PressKey(w.area, Qt::Key_F5);
    EXPECT_EQ(test::BoxTexts(boxes).mid(3), QStringList{QStringLiteral("сбой действия")});
    test::PressKey(w.area, Qt::Key_F5);
    EXPECT_EQ(action.runs, 1);
}

// ---------------------------------------------------------------------------
// Where the program cannot go on (each in a process of its own, which ends)

// A box that throws as it is shown: the memory does not hold it.
class TBoxThatFails : public data::RecordingMessageBoxUi {
public:
    int showPlainError(const QString&) override { throw std::bad_alloc(); }
};

// A window whose key fails with failure, pressed once prepare has run.
[[noreturn]] void PressAFailingKey(data::MessageBoxUi& ui, const std::function<void()>& prepare,
                                   std::function<void()> failure) {
    data::ScopedMessageBoxUi seam(ui);
    TAction action;
    TActionsWindow w(action);
    w.show();
    QCoreApplication::processEvents();
    prepare();
    action.failure = std::move(failure);
    test::PressKey(w.area, Qt::Key_F5);
    std::fputs("the program went on\n", stderr);
    std::_Exit(0);
}

#ifndef TAMSEL_SANITIZED
// Leaves the memory unable to hold the reserve that boxes are shown with:
// the address space limited, the heap filled up but for a few blocks (the
// reserve spent on the way).
void FillTheMemory() {
    if (!base::SetMemoryReserve(std::size_t(4) << 20) || !test::LeaveAddressSpace(qint64(8) << 20)) {
        std::fputs("no reserve or no limit\n", stderr);
        std::_Exit(2);
    }
    static std::vector<void*> taken;
    taken.reserve(1 << 16);
    while (taken.size() < taken.capacity()) {
        void* p = std::malloc(std::size_t(64) << 10);
        if (!p)
            break;
        taken.push_back(p);
    }
    // Room for the key's own small allocations, not for the reserve.
    for (int i = 0; i < 4 && !taken.empty(); ++i) {
        std::free(taken.back());
        taken.pop_back();
    }
    if (!base::MemoryReserveSpent()) {
        std::fputs("the reserve was not spent\n", stderr);
        std::_Exit(2);
    }
}
#endif

// A box that fails as it is shown, and a failed allocation after which the
// memory no longer holds the reserve: the program ends with status 1 and
// the failure's message.
TEST(EventFailures, WhereTheBoxCannotBeShownTheProgramEndsWithItsMessage) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TBoxThatFails failingBox;
    EXPECT_EXIT(PressAFailingKey(failingBox, [] {}, [] { throw std::runtime_error("сбой действия"); }),
                ::testing::ExitedWithCode(1), "Ошибка: сбой действия\n");
#ifndef TAMSEL_SANITIZED
    TBoxes boxes;
    EXPECT_EXIT(PressAFailingKey(boxes, FillTheMemory, [] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(1),
                "Ошибка: out of memory\n");
#endif
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace

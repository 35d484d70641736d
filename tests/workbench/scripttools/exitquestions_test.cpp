// Ending the program with changed scripts in their editors, as a user does:
// Alt+X or the title bar's close button, then the program's own boxes
// answered with the mouse. "Отмена" at any question leaves every window as
// it was and asks nothing more; "Да" and "Нет" save or drop the changes and
// the program ends.
#include "scripttoolsfixture.h"

#include "data/loginstate.h"
#include "data/messagefm.h"
#include "data/windowlist.h"
#include "support/deadline.h"
#include "workbench/mainfm.h"
#include "workbench/mxdbtree.h"
#include "workbench/scripteditorfm.h"

#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <deque>
#include <gtest/gtest.h>

using namespace tamsel;
using tamsel::test::PressKey;
using tamsel::test::ScriptToolsWorld;
using tamsel::test::TypeText;
using workbench::TScriptEditorFm;

namespace {

const QString kText = QStringLiteral("begin end.");
const QString kExitQuestion = QStringLiteral("Завершить работу с программой?");

// The program's real boxes, each text noted as it is asked.
class NotedBoxes : public data::MessageBoxUi {
public:
    int showBox(const data::MessageBoxRequest& request) override {
        texts << request.text;
        return real.showBox(request);
    }
    int showPlainError(const QString& text) override {
        texts << text;
        return real.showPlainError(text);
    }
    void requestTermination() override { real.requestTermination(); }

    data::QtMessageBoxUi real;
    QStringList texts;
};

// Clicks, in each box that shows, the button of the next caption; a box
// that shows when no caption is left is a failure and is closed with Esc.
class BoxClicker {
public:
    explicit BoxClicker(std::deque<QString> captions) : captions_(std::move(captions)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(20);
    }
    int Unexpected() const { return unexpected_; }
    bool AllClicked() const { return captions_.empty(); }

private:
    void Poll() {
        auto* box = qobject_cast<data::TMessageFm*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last_)
            return;
        last_ = box;
        if (captions_.empty()) {
            ++unexpected_;
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        const QString caption = captions_.front();
        captions_.pop_front();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->isVisible() && button->text().remove(QLatin1Char('&')) == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
        QTest::keyClick(box, Qt::Key_Escape);
    }

    std::deque<QString> captions_;
    QTimer timer_;
    QPointer<QWidget> last_;
    int unexpected_ = 0;
};

// The window system's close request, as the title bar's close button sends it.
void PressCloseButton(QWidget* window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

enum class Closing { AltX, CloseButton };

struct ExitCase {
    const char* what;
    Closing closing;
    QStringList changed;       // the scripts changed, in the order their editors opened
    QStringList answers;       // after "Да" to the exit question
    bool ends;                 // the program ends
    QStringList saved;         // the scripts whose changes are stored
};

TEST(ExitQuestions, CancelKeepsTheSessionAndYesOrNoEndIt) {
    const QString kA = QStringLiteral("AFWPROC"), kB = QStringLiteral("SECOND");
    const ExitCase cases[] = {
        {"one editor, Отмена", Closing::AltX, {kA}, {"Отмена"}, false, {}},
        {"one editor, Отмена, close button", Closing::CloseButton, {kA}, {"Отмена"}, false, {}},
        {"two editors, Отмена at the first", Closing::AltX, {kA, kB}, {"Отмена"}, false, {}},
        {"two editors, Нет then Отмена", Closing::AltX, {kA, kB}, {"Нет", "Отмена"}, false, {}},
        {"two editors, Да then Отмена", Closing::CloseButton, {kA, kB}, {"Да", "Отмена"}, false, {}},
        {"one editor, Да", Closing::AltX, {kA}, {"Да"}, true, {kA}},
        {"one editor, Нет, close button", Closing::CloseButton, {kA}, {"Нет"}, true, {}},
        {"two editors, Да and Нет", Closing::AltX, {kA, kB}, {"Да", "Нет"}, true, {kB}},
        {"two editors, Нет and Да", Closing::CloseButton, {kA, kB}, {"Нет", "Да"}, true, {kA}},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptToolsWorld w;
        ASSERT_TRUE(w.Start({{kA, kText}, {kB, kText}})) << w.harness.world.error.toStdString();
        workbench::TMainFm* main = w.harness.window.get();
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main, tamsel::test::kDeadlineMs));
        bool closed = false;
        QObject::connect(main, &workbench::TMainFm::Closed, [&] { closed = true; });

        // The editors, with another window between them in the window list.
        std::map<QString, QPointer<TScriptEditorFm>> editors;
        std::map<QString, QString> typed;
        for (const QString& name : c.changed) {
            TScriptEditorFm* editor = w.OpenEditor(QStringLiteral("MX_SCR"), name, 0);
            ASSERT_NE(editor, nullptr);
            editor->SynEditor->setCursorPosition(0, 0);
            TypeText(editor->SynEditor, QStringLiteral("// правка ") + name + QLatin1Char('\n'));
            ASSERT_TRUE(editor->IsModified());
            editors[name] = editor;
            typed[name] = editor->SynEditor->text();
            if (name == c.changed.first())
                PressKey(main->ScriptTree->TreeView, Qt::ALT | Qt::Key_F);
        }
        QPointer<QWidget> search = data::FindWindowByName(QStringLiteral("FindScriptFm"));
        ASSERT_TRUE(search);
        data::TWindowsListFm* list = w.harness.windowList.get();
        const int listed = list->List()->Count();
        ASSERT_EQ(listed, c.changed.size() + 1);

        NotedBoxes boxes;
        data::ScopedMessageBoxUi useBoxes(boxes);
        std::deque<QString> answers{QStringLiteral("Да")};
        for (const QString& a : c.answers)
            answers.push_back(a);
        BoxClicker clicker(answers);
        if (c.closing == Closing::AltX)
            PressKey(main->ScriptTree->TreeView, Qt::ALT | Qt::Key_X);
        else
            PressCloseButton(main);
        // The queued end of the program, and what is queued besides (a
        // question that would follow comes from there).
        if (c.ends) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, tamsel::test::kDeadlineMs));
        }
        QCoreApplication::processEvents();

        // The questions, newest editor first, each naming its script.
        QStringList expected{kExitQuestion};
        for (int i = 0; i < c.answers.size(); ++i)
            expected << c.changed.at(c.changed.size() - 1 - i) + QStringLiteral(" Сохранить изменения?");
        EXPECT_EQ(boxes.texts, expected);
        EXPECT_TRUE(clicker.AllClicked());
        EXPECT_EQ(clicker.Unexpected(), 0);

        for (const QString& name : c.changed)
            EXPECT_EQ(w.Query(QStringLiteral("select SCRDATA from MX_SCR where NAME='%1'").arg(name)),
                      c.saved.contains(name) ? typed[name] : kText)
                << name.toStdString();
        if (c.ends) {
            EXPECT_TRUE(closed);
            EXPECT_FALSE(main->isVisible());
            EXPECT_EQ(data::AccessLevel(), -1);
            EXPECT_EQ(list->List()->Count(), 0);
            continue;
        }
        // Everything as it was: the main window logged in, the list, every
        // window, every text with its changed mark.
        EXPECT_FALSE(closed);
        EXPECT_TRUE(main->isVisible());
        EXPECT_EQ(data::AccessLevel(), 1);
        EXPECT_EQ(list->List()->Count(), listed);
        EXPECT_TRUE(search && search->isVisible());
        for (const QString& name : c.changed) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(editors[name]);
            EXPECT_TRUE(editors[name]->isVisible());
            EXPECT_EQ(editors[name]->SynEditor->text(), typed[name]);
            EXPECT_TRUE(editors[name]->IsModified());
        }
    }
}

} // namespace

// Drives the modal windows a test opens as a user would, and never lets a
// test hang on one: a window the test leaves open is a failure and is closed.
//
// WhileModal is for a window that start() opens at once (exec waits in it):
// act runs on it from start's own event loop. WhenModal is for a window that
// opens later (after key events, a build, a start-up): it waits for the next
// modal window to show, and EndModalDrivers fails the drivers still waiting.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace tamsel::test {

// Whether a driver makes the window active before it acts (a test of what
// the window does), or leaves that to the program and the window system (a
// test that the window takes the keyboard by itself: see BecomesActive).
enum class Activation { Activate, LeaveToProgram };

// Unless activation is left to the program, activates the modal window and
// waits until it is the active window itself (its handle alone counts as
// active while the window it belongs to still has the focus); then runs act
// on it and closes it with a failure when act left it open (unless it may
// stay open).
void ActOnModal(QWidget* modal, const std::function<void(QWidget*)>& act, bool mayStayOpen = false,
                Activation activation = Activation::Activate);

// Runs start, which shows a modal window; once it shows, act runs on it
// (ActOnModal). Returns whether a modal window showed.
bool WhileModal(const std::function<void()>& start, const std::function<void(QWidget*)>& act,
                bool mayStayOpen = false);

// WhileModal for a window of class T: another window is a failure.
template <class T> bool WhileModalOf(const std::function<void()>& start, const std::function<void(T&)>& act) {
    return WhileModal(start, [&act](QWidget* modal) {
        if (auto* window = qobject_cast<T*>(modal))
            act(*window);
        else
            ADD_FAILURE() << "the modal window is a " << modal->metaObject()->className() << ", not a "
                          << T::staticMetaObject.className();
    });
}

// Runs act on the next modal window that shows (one other than the window
// modal now), once it is active (unless activation is left to the program).
// act may itself open further modal windows. A window that never shows
// fails the test (at the latest in EndModalDrivers, so no driver outlives
// its test).
void WhenModal(std::function<void(QWidget*)> act, Activation activation = Activation::Activate);

// WhenModal for the next modal window that wanted accepts, and for the next
// of class T: others that show first (a progress dialog, a question) are
// passed by.
void WhenModalWindow(std::function<bool(QWidget*)> wanted, std::function<void(QWidget*)> act);
template <class T> void WhenModalOf(std::function<void(T&)> act) {
    WhenModalWindow([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                    [act](QWidget* w) { act(*qobject_cast<T*>(w)); });
}

// Ends the drivers whose window never showed, each a failure.
void EndModalDrivers();

// Waits until the window has become the active one by itself (activation
// comes through the window system's queue); false after kDeadlineMs.
bool BecomesActive(QWidget* window);

// Presses Enter in a box as its user does; a box Enter did not close is a
// failure and is closed.
void AnswerWithEnter(QWidget* box);

} // namespace tamsel::test

// The parameter dialog's date and number fields driven as people drive them
// on an X desktop: the dialog runs in a program of its own (dlgprobe) on a
// throwaway X server with a window manager, keys and mouse buttons are
// pressed through the server (xdotool), X's selection and clipboard are held
// by a real X client (xclip) and drops come from another program. Text goes
// into the fields by every route a line edit offers; after Ok the script has
// the date the field showed, or the field refused it visibly (in red, with a
// box, the dialog still open). Each locale writes dates otherwise: ru_RU and
// de_DE with points, en_US month first with slashes, where a date with points
// is day.month.year all the same.
#include "base/datetext.h"
#include "support/deadline.h"
#include "support/xserver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <optional>

using namespace tamsel;
using tamsel::test::XServer;

namespace {

struct Point {
    int x = 0, y = 0;
};

// A program started on the X server whose lines are read as they come.
class Talker {
public:
    bool Start(const XServer& x, const QString& locale, const QString& program, const QStringList& args) {
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("LANG"), locale);
        env.insert(QStringLiteral("LC_ALL"), locale);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start(program, args);
        return process_.waitForStarted(test::kDeadlineMs);
    }
    // The next line starting with one of prefixes; lines before it are
    // passed over (and kept in Seen()). nullopt after timeoutMs.
    std::optional<QString> Next(const QStringList& prefixes, int timeoutMs = test::kDeadlineMs) {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).chopped(1);
                seen_ << line;
                for (const QString& p : prefixes)
                    if (line.startsWith(p))
                        return line;
            }
            if (clock.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning)
                return std::nullopt;
            process_.waitForReadyRead(50);
        }
    }
    QStringList Seen() const { return seen_; }
    ~Talker() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    QStringList seen_;
};

QString Probe() { return QCoreApplication::applicationDirPath() + QStringLiteral("/tools/dlgprobe/dlgprobe"); }

// The dialog of one locale, with the X commands that act on it.
class Desk {
public:
    Desk(const XServer& x, const QString& locale) : x_(x), locale_(locale) {}

    // The dialog's program, and the one to drag from, whose text is at from.
    bool Start(int rounds, Talker& source, Point from) {
        source_ = &source;
        from_ = from;
        return dialog_.Start(x_, locale_, Probe(), {QString::number(rounds), QStringLiteral("-")});
    }
    // Waits until the dialog is shown again and reads where its parts are.
    bool Ready() {
        const std::optional<QString> line = dialog_.Next({QStringLiteral("READY ")});
        if (!line)
            return false;
        const QStringList n = line->mid(6).split(u' ');
        for (int i = 0; i + 1 < n.size() && i / 2 < 7; i += 2)
            points_[i / 2] = {n[i].toInt(), n[i + 1].toInt()};
        return true;
    }
    Point Day() const { return points_[1]; }
    Point Month() const { return points_[2]; }
    Point Year() const { return points_[3]; }
    // The date field's part that holds the day, the month or the year.
    Point Part(char key) const {
        const std::optional<base::DateLayout> layout = base::DateLayoutOf(Format());
        for (int i = 0; i < 3; ++i)
            if (layout && layout->order[i] == key)
                return points_[1 + i];
        return points_[1];
    }
    Point Number() const { return points_[4]; }
    Point Ok() const { return points_[5]; }

    // xdotool with the arguments; false when it failed.
    bool Xdo(const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(x_.environment());
        p.start(QStringLiteral("xdotool"), args);
        return p.waitForFinished(test::kDeadlineMs) && p.exitCode() == 0;
    }
    void Keys(const QString& keys) const { Xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys.split(u' ')); }
    void Type(const QString& text) const { Xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("60"), text}); }
    void Click(Point p, int button = 1) const {
        Xdo({QStringLiteral("mousemove"), QString::number(p.x), QString::number(p.y), QStringLiteral("click"),
             QString::number(button)});
    }
    // Every key and button pressed so far has reached the dialog.
    bool Sync() {
        Keys(QStringLiteral("F12"));
        return dialog_.Next({QStringLiteral("SYNC")}).has_value();
    }
    // Enter in the box on the screen; true once the dialog has the keyboard again.
    bool CloseBox() {
        Keys(QStringLiteral("Return"));
        return dialog_.Next({QStringLiteral("BACK")}).has_value();
    }
    // X's selection or clipboard held by xclip with text.
    bool Hold(const QString& selection, const QString& text) {
        auto& holder = selection == QStringLiteral("primary") ? primary_ : clipboard_;
        Stop(holder);
        holder = std::make_unique<QProcess>();
        holder->setProcessEnvironment(x_.environment());
        holder->start(QStringLiteral("xclip"), {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection});
        if (!holder->waitForStarted(test::kDeadlineMs))
            return false;
        holder->write(text.toUtf8());
        holder->waitForBytesWritten(test::kDeadlineMs);
        holder->closeWriteChannel();
        // Held once another client reads it back.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < test::kDeadlineMs) {
            QProcess out;
            out.setProcessEnvironment(x_.environment());
            out.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
            if (out.waitForFinished(test::kDeadlineMs) && QString::fromUtf8(out.readAllStandardOutput()) == text)
                return true;
        }
        return false;
    }
    // Right button on the date field, then the menu's entry.
    bool MenuEntry(Point at, const QString& entry) {
        Click(at, 3);
        for (;;) {
            const std::optional<QString> line = dialog_.Next({QStringLiteral("MENU ")});
            if (!line)
                return false;
            const QStringList words = line->mid(5).split(u' ');
            if (words.size() == 3 && words[0] == entry) {
                Click({words[1].toInt(), words[2].toInt()});
                return true;
            }
        }
    }
    // Drags the source program's text onto a point; true once the drag ended.
    // The button is let go once the dialog has seen the drag arrive there
    // (the pointer moved by a pixel again while it has not: the drag may
    // have begun only after the pointer stopped).
    bool DragTo(Point to) {
        QStringList args{QStringLiteral("mousemove"), QString::number(from_.x), QString::number(from_.y),
                         QStringLiteral("mousedown"), QStringLiteral("1")};
        for (int i = 1; i <= 8; ++i)
            args << QStringLiteral("mousemove") << QString::number(from_.x + (to.x - from_.x) * i / 8)
                 << QString::number(from_.y + (to.y - from_.y) * i / 8);
        if (!Xdo(args))
            return false;
        QElapsedTimer clock;
        clock.start();
        bool arrived = false;
        for (int nudge = 1; !arrived && clock.elapsed() < test::kDeadlineMs; ++nudge) {
            const Point at{to.x + nudge % 2, to.y};
            const QString over = QStringLiteral("DRAGOVER %1 %2").arg(at.x).arg(at.y);
            if (!Xdo({QStringLiteral("mousemove"), QString::number(at.x), QString::number(at.y)}))
                return false;
            for (std::optional<QString> line; !arrived && (line = dialog_.Next({QStringLiteral("DRAGOVER ")}, 2000));)
                arrived = *line == over;
        }
        return Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}) && arrived &&
               source_->Next({QStringLiteral("DRAGGED")}).has_value();
    }

    ~Desk() {
        Stop(primary_);
        Stop(clipboard_);
    }

    Talker& Dialog() { return dialog_; }
    // The machine's short date under this locale, as the program writes dates.
    QString Format() const { return base::LocaleDateFormat(QLocale(locale_.section(u'.', 0, 0))); }
    QLocale Locale() const { return QLocale(locale_.section(u'.', 0, 0)); }
    const QString& LocaleName() const { return locale_; }


private:
    static void Stop(std::unique_ptr<QProcess>& p) {
        if (p && p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
        p.reset();
    }

    const XServer& x_;
    QString locale_;
    Talker dialog_;
    Talker* source_ = nullptr;
    Point points_[7];
    Point from_;
    std::unique_ptr<QProcess> primary_, clipboard_;
};

// One way of putting text in, and what the script is to get: a date (the
// number field left empty), a number (the date left as preset), or nothing
// when the field is to refuse.
struct Route {
    const char* name;
    std::function<bool(Desk&)> act;
    std::optional<QDate> date;
    QString number;
    bool refused = false;
    bool enter = false; // Ok by Enter in the field rather than the button
};

const QDate kPreset(2026, 11, 15);
const QDate kTyped(2025, 1, 31);
const QDate kPasted(2024, 1, 31);
const QString kTypedText = QStringLiteral("31.01.2025");
const QString kPastedText = QStringLiteral("31.01.2024");

// Clicks into a part of the date field, selects everything and types.
std::function<bool(Desk&)> TypeOverAllFrom(char key) {
    return [key](Desk& d) {
        d.Click(d.Part(key));
        d.Keys(QStringLiteral("ctrl+a"));
        d.Type(kTypedText);
        return d.Sync();
    };
}

// Types into the empty number field.
std::function<bool(Desk&)> TypeNumber(std::function<QString(const QLocale&)> text) {
    return [text](Desk& d) {
        d.Click(d.Number());
        d.Type(text(d.Locale()));
        return d.Sync();
    };
}

std::vector<Route> Routes() {
    return {
        {"typing over the selected first part, then Enter",
         [](Desk& d) {
             d.Type(kTypedText);
             return d.Sync();
         },
         kTyped, QString(), false, true},
        {"a day that does not exist, then the day typed again",
         [](Desk& d) {
             d.Type(QStringLiteral("31.02.2025"));
             d.Keys(QStringLiteral("Return"));
             if (!d.Dialog().Next({QStringLiteral("BOX:")}) || !d.CloseBox())
                 return false;
             d.Type(QStringLiteral("28"));
             return d.Sync();
         },
         QDate(2025, 2, 28), QString()},
        {"select all from the day, typing", TypeOverAllFrom('d'), kTyped, QString()},
        {"select all from the month, typing", TypeOverAllFrom('M'), kTyped, QString()},
        {"select all from the year, typing", TypeOverAllFrom('y'), kTyped, QString()},
        {"Ctrl+V",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("clipboard"), kPastedText))
                 return false;
             d.Keys(QStringLiteral("ctrl+v"));
             return d.Sync();
         },
         kPasted, QString()},
        {"Shift+Insert",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("clipboard"), kPastedText))
                 return false;
             d.Click(d.Month());
             d.Keys(QStringLiteral("shift+Insert"));
             return d.Sync();
         },
         kPasted, QString()},
        {"the middle button on the year",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("primary"), kPastedText))
                 return false;
             d.Click(d.Part('y'), 2);
             return d.Sync();
         },
         kPasted, QString()},
        {"the middle button after a click into the field",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("primary"), kPastedText))
                 return false;
             d.Click(d.Part('M'));
             d.Sync();
             d.Click(d.Part('M'), 2);
             return d.Sync();
         },
         kPasted, QString()},
        {"the context menu's paste",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("clipboard"), kPastedText))
                 return false;
             return d.MenuEntry(d.Part('d'), QStringLiteral("Вставить")) && d.Sync();
         },
         kPasted, QString()},
        {"a drop from another program", [](Desk& d) { return d.DragTo(d.Part('y')); }, kPasted, QString()},
        {"Delete over everything selected",
         [](Desk& d) {
             d.Click(d.Day());
             d.Keys(QStringLiteral("ctrl+a Delete"));
             return d.Sync();
         },
         std::nullopt, QString(), true},
        {"Backspace over everything selected",
         [](Desk& d) {
             d.Click(d.Year());
             d.Keys(QStringLiteral("ctrl+a BackSpace"));
             return d.Sync();
         },
         std::nullopt, QString(), true},
        // The number field: a text with no number gives what an empty field
        // gives; keys that make no number are refused as typed.
        {"a lone minus", TypeNumber([](const QLocale&) { return QStringLiteral("-"); }), std::nullopt, QString()},
        {"a plus", TypeNumber([](const QLocale&) { return QStringLiteral("+"); }), std::nullopt, QString()},
        {"a lone decimal separator", TypeNumber([](const QLocale& l) { return l.decimalPoint(); }), std::nullopt,
         QString()},
        {"a minus and a separator", TypeNumber([](const QLocale& l) { return QStringLiteral("-") + l.decimalPoint(); }),
         std::nullopt, QString()},
        {"an exponent begun", TypeNumber([](const QLocale&) { return QStringLiteral("1e"); }), std::nullopt,
         QStringLiteral("1.00")},
        {"a grouped number by the middle button",
         [](Desk& d) {
             if (!d.Hold(QStringLiteral("primary"), d.Locale().toString(1234.5, 'f', 1)))
                 return false;
             d.Click(d.Number(), 2);
             return d.Sync();
         },
         std::nullopt, QStringLiteral("1234.50")},
    };
}

// A date text read as the program reads it under the dialog's locale
// (yyyy-MM-dd; "" when it is no date).
std::string ReadUnder(const Desk& d, const QString& text) {
    const std::optional<base::DateFields> fields = base::ReadDateFields(text, d.Format());
    const std::optional<QDate> date = fields ? base::DateOf(*fields) : std::nullopt;
    return date ? date->toString(Qt::ISODate).toStdString() : std::string();
}

bool Installed(const QString& program) { return !QStandardPaths::findExecutable(program).isEmpty(); }

} // namespace

TEST(UserDlgOnX, WhatTheFieldsShowAtOkIsWhatTheScriptGets) {
    for (const QString program : {"Xvfb", "openbox", "xdotool", "xclip"})
        if (!Installed(program))
            GTEST_SKIP() << program.toStdString() << " is not installed (tools/setup installs it)";
    XServer x;
    ASSERT_TRUE(x.start(true)) << x.error().toStdString();
    const std::vector<Route> routes = Routes();
    for (const QString locale : {"ru_RU.UTF-8", "de_DE.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale.toStdString());
        Talker source;
        ASSERT_TRUE(source.Start(x, locale, Probe(), {QStringLiteral("--drag"), kPastedText}));
        const std::optional<QString> from = source.Next({QStringLiteral("SOURCE ")});
        ASSERT_TRUE(from.has_value());
        Desk desk(x, locale);
        ASSERT_TRUE(desk.Start(int(routes.size()), source, {from->split(u' ')[1].toInt(), from->split(u' ')[2].toInt()}));
        Talker& dialog = desk.Dialog();
        for (const Route& route : routes) {
            SCOPED_TRACE(route.name);
            ASSERT_TRUE(desk.Ready()) << dialog.Seen().join(u'\n').toStdString();
            ASSERT_TRUE(route.act(desk)) << dialog.Seen().join(u'\n').toStdString();
            // TAMSEL_SHOTS=DIR: the screen before Ok, for looking at it.
            if (const QString shots = qEnvironmentVariable("TAMSEL_SHOTS"); !shots.isEmpty())
                QProcess::execute(QStringLiteral("env"), {QStringLiteral("DISPLAY=") + x.display(), QStringLiteral("import"),
                                                          QStringLiteral("-window"), QStringLiteral("root"),
                                                          QStringLiteral("%1/%2-%3.png").arg(shots, locale.left(5)).arg(&route - routes.data())});
            if (route.enter)
                desk.Keys(QStringLiteral("Return"));
            else
                desk.Click(desk.Ok());
            const std::optional<QString> shown = dialog.Next({QStringLiteral("SHOWN:")});
            ASSERT_TRUE(shown) << dialog.Seen().join(u'\n').toStdString();
            const QStringList atOk = shown->mid(6).split(u'|');
            ASSERT_EQ(atOk.size(), 3);
            const std::optional<QString> outcome = dialog.Next({QStringLiteral("BOX:"), QStringLiteral("LOG:OK ")});
            ASSERT_TRUE(outcome) << dialog.Seen().join(u'\n').toStdString();
            if (route.refused) {
                // Refused in sight: a box naming the field, the field in red,
                // the dialog still open.
                EXPECT_TRUE(outcome->startsWith(QStringLiteral("BOX:Дата: "))) << outcome->toStdString();
                const QStringList fields = dialog.Seen().filter(QRegularExpression(QStringLiteral("^FIELDS:"))).last().mid(7).split(u'|');
                ASSERT_EQ(fields.size(), 3);
                EXPECT_EQ(fields[2], QStringLiteral("1")) << fields[0].toStdString();
                EXPECT_TRUE(desk.CloseBox()) << dialog.Seen().join(u'\n').toStdString();
                desk.Keys(QStringLiteral("Escape"));
                EXPECT_EQ(dialog.Next({QStringLiteral("LOG:")}), QStringLiteral("LOG:CANCEL"));
                continue;
            }
            ASSERT_TRUE(outcome->startsWith(QStringLiteral("LOG:OK "))) << outcome->toStdString();
            const QStringList got = outcome->mid(7).split(u'|');
            ASSERT_EQ(got.size(), 2);
            const QDate date = route.date.value_or(kPreset);
            // The script gets the date meant, which the field showed at Ok
            // and still shows after it.
            EXPECT_EQ(got[0], date.toString(desk.Format())) << "shown at Ok: " << atOk[0].toStdString();
            EXPECT_EQ(ReadUnder(desk, atOk[0]), date.toString(Qt::ISODate).toStdString()) << atOk[0].toStdString();
            EXPECT_EQ(atOk[2], QStringLiteral("0"));
            EXPECT_EQ(got[1], route.number) << "shown at Ok: " << atOk[1].toStdString();
            const QStringList after = dialog.Seen().filter(QRegularExpression(QStringLiteral("^AFTER:"))).last().mid(6).split(u'|');
            ASSERT_EQ(after.size(), 2);
            EXPECT_EQ(after[0], got[0]);
            EXPECT_EQ(after[1], QString(got[1]).replace(u'.', desk.Locale().decimalPoint()));
        }
    }
}

// A stand-in for the desktop's opener (xdg-open), first on PATH for the
// life of the object: it notes each file it is given and ends with the
// status it was set to, saying what xdg-open says where no program opens
// such files ("no method available") when that status is 3.
#pragma once

#include "support/testfiles.h"

#include <QFile>
#include <QTemporaryDir>

namespace tamsel::test {

class FakeOpener {
public:
    // status: the opener's exit status; -9 ends it by SIGKILL instead.
    explicit FakeOpener(int status) : path_(qgetenv("PATH")) {
        const QString script = dir_.filePath(QStringLiteral("xdg-open"));
        const QString end = status < 0 ? QStringLiteral("kill -%1 $$").arg(-status) : QStringLiteral("exit %1").arg(status);
        writeTextFile(script, QStringLiteral("#!/bin/sh\necho \"$1\" >> \"%1\"\n"
                                             "[ %2 = 3 ] && echo \"xdg-open: no method available for opening '$1'\" >&2\n"
                                             "%3\n")
                                  .arg(Record(), QString::number(status), end));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_);
    }
    ~FakeOpener() { qputenv("PATH", path_); }
    FakeOpener(const FakeOpener&) = delete;
    FakeOpener& operator=(const FakeOpener&) = delete;

    // The file where it notes what it was given, a line each.
    QString Record() const { return dir_.filePath(QStringLiteral("opened")); }
    QString Opened() const { return QString::fromUtf8(readFile(Record())); }

private:
    QTemporaryDir dir_;
    QByteArray path_;
};

} // namespace tamsel::test

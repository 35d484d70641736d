// Running the programs that read workbooks back: xlrd (Debian's
// python3-xlrd, run with /usr/bin/python3) and libgsf's gsf. tools/setup
// installs both; a missing reader is a failure, never a skip.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace tamsel::test {

struct ReaderRun {
    QString problem; // empty when the reader ran and exited with 0
    QByteArray out;
};

ReaderRun runReader(const QString& program, const QStringList& args, const QString& package);

// Runs tests/reports/xls/<script> with /usr/bin/python3 on file and parses
// its JSON output; problem tells why there is none.
QJsonObject xlrdDump(const QString& script, const QString& file, QString& problem);

} // namespace tamsel::test

// Readable Qt texts in GoogleTest's failure messages: a QString prints as its
// quoted UTF-8 text, a QStringList as its items joined by '|'. Every test
// program that compares Qt texts includes this one header, so the printers
// are defined once however the test sources are batched.
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '{' << l.join("|").toStdString() << '}'; }

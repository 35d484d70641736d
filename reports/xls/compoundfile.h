// Compound files (structured storage) built in memory with libgsf.
#pragma once

#include <QByteArray>
#include <QString>

namespace tamsel::reports::xls {

// The bytes of a compound file whose root holds one stream with this name
// and content. Throws std::runtime_error when libgsf reports a failure.
QByteArray PackCompoundFile(const QString& streamName, const QByteArray& stream);

} // namespace tamsel::reports::xls

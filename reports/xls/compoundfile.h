// Compound files (structured storage) built in memory with libgsf.
#pragma once

#include <QIODevice>
#include <QString>

namespace tamsel::reports::xls {

// Builds in memory a compound file whose root holds one stream with this
// name and content, then writes it to out. Throws std::runtime_error when
// libgsf reports a failure or out takes fewer bytes than given.
void WriteCompoundFile(const QString& streamName, const char* stream, size_t size,
                       QIODevice& out);

} // namespace tamsel::reports::xls

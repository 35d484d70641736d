// Named memory streams: a growable byte buffer with a position, kept in the
// stream registry and used to move blobs between fields, parameters and
// reports. A stream's bytes are charged to the memory account (memoryaccount.h);
// growth past a run's budget is refused before the buffer grows.
#pragma once

#include "data/memoryaccount.h"

#include <QByteArray>
#include <QString>

namespace tamsel::data {

class TMemoryStream {
public:
    const QByteArray& data() const { return data_; }
    qint64 size() const { return data_.size(); }
    qint64 position() const { return pos_; }
    void setPosition(qint64 p) { pos_ = p < 0 ? 0 : p; }
    // Grows (zero-filled) or shrinks the buffer; the position stays.
    void setSize(qint64 n) { resize(n < 0 ? 0 : n); }
    // Writes at the position, growing the buffer as needed; the position
    // moves behind the written bytes.
    void write(const QByteArray& bytes);
    void clear() {
        data_.clear();
        held_.Set(0);
        pos_ = 0;
    }
    // Copies bytes into the buffer from its first byte, growing it first
    // when it is shorter; the position stays.
    void place(const QByteArray& bytes);

private:
    void resize(qint64 n) {
        held_.Set(n);
        data_.resize(n, '\0');
    }
    QByteArray data_;
    THeldBytes held_;
    qint64 pos_ = 0;
};

// The stream registry (kind 2). StreamCreate gives the handle or -1 (an empty
// name gets a generated one; a name beginning with "_", a duplicate or a full
// table give -1); StreamFree is always True.
int StreamCreate(const QString& name);
bool StreamFree(int handle);
int StreamFindByName(const QString& name);
bool IsStreamNameUnique(const QString& name);
// The live stream of a handle; raises "invalid handle N".
TMemoryStream& StreamOf(int handle);

// Blob transfers between a stream and a SQL object.
// Appends the named blob field's bytes at the stream's position.
void StreamLoadField(int stream, int sql, const QString& fieldName);
// Writes the whole stream into the named field (edit or insert state).
void StreamSaveToField(int stream, int sql, const QString& fieldName);
// The named parameter := the stream's bytes as a blob (position reset to 0).
void StreamSaveToParam(int stream, int sql, const QString& paramName);
// Copies the parameter's bytes into the stream from its first byte; the
// stream grows first when it is shorter than the data.
void StreamLoadParam(int stream, int sql, const QString& paramName);

} // namespace tamsel::data

/*
 * Implements the memory stream's writes, the stream registry and blob moves between a stream and a
 * SQL object's fields or parameters. StreamOf resolves a handle and raises before any transfer
 * touches data. All growth goes through resize, which sets the held bytes before the QByteArray
 * grows.
 */
#include "data/memstream.h"

#include "data/datamd.h"
#include "data/sqlobject.h"
#include "data/sqlobjectfields.h"

namespace tamsel::data {

void TMemoryStream::write(const QByteArray& bytes) {
    // Example: a 10-byte buffer, position 8, 4 bytes written: end is 12, the buffer grows to 12,
    // the bytes land at 8..11 and the position becomes 12.
    qint64 end = pos_ + bytes.size();
    if (end > data_.size())
        resize(end);
    std::copy(bytes.cbegin(), bytes.cend(), data_.begin() + pos_);
    pos_ = end;
}

void TMemoryStream::place(const QByteArray& bytes) {
    // Only grows: placing 3 bytes into a 10-byte stream overwrites bytes 0..2 and leaves the size
    // at 10.
    if (bytes.size() > data_.size())
        resize(bytes.size());
    std::copy(bytes.cbegin(), bytes.cend(), data_.begin());
}

int StreamCreate(const QString& name) {
    TDataMd& md = DataMd();
    QString n = RegistryName(name);
    // The slot is looked up first so an unnamed stream can take its generated name from it.
    int slot = FindFreeSlot(rkStreams);
    if (n.isEmpty()) {
        if (slot < 0)
            return -1;
        n = AutoObjectName(slot);
    } else if (n.startsWith('_')) {
        return -1;
    }
    // A taken name or a full table gives -1; a generated name is checked for uniqueness too.
    if (!IsStreamNameUnique(n) || slot < 0)
        return -1;
    md.Streams[slot].Name = n;
    md.Streams[slot].Stream = std::make_unique<TMemoryStream>();
    return slot;
}

bool StreamFree(int handle) {
    // A handle that IsRegistryHandle rejects changes nothing and still answers true.
    if (!IsRegistryHandle(handle))
        return true;
    TStreamEntry& e = DataMd().Streams[handle];
    e.Name.clear();
    e.Stream.reset();
    return true;
}

int StreamFindByName(const QString& name) { return DataMd().Streams.find(name); }
bool IsStreamNameUnique(const QString& name) { return StreamFindByName(name) < 0; }

TMemoryStream& StreamOf(int handle) {
    TStreamEntry& e = DataMd().Streams.live(handle);
    // A slot without a stream raises the invalid-handle error.
    if (!e.Stream)
        RaiseInvalidHandle(handle);
    return *e.Stream;
}

void StreamLoadField(int stream, int sql, const QString& fieldName) {
    TMemoryStream& s = StreamOf(stream);
    s.write(SQLObjectOf(sql).DataSet.fieldByName(fieldName).asBytes());
}

void StreamSaveToField(int stream, int sql, const QString& fieldName) {
    TMemoryStream& s = StreamOf(stream);
    SQLObjectOf(sql).DataSet.fieldByName(fieldName).setAsBytes(s.data());
}

void StreamSaveToParam(int stream, int sql, const QString& paramName) {
    TMemoryStream& s = StreamOf(stream);
    TSQLObject& o = SQLObjectOf(sql);
    // The position is reset even when the object has neither parameter objects nor Oracle, and
    // then nothing else happens.
    s.setPosition(0);
    if (o.HasParamObjects()) {
        o.DataSet.params().paramByName(paramName).setAsBlob(s.data());
    } else if (o.IsOracle()) {
        dataset::TParam* p = o.DataSet.params().findParam(paramName);
        // A missing Oracle parameter is declared as a long-raw variable first.
        if (!p)
            p = &DeclareOracleVariable(o, paramName, otLongRaw);
        p->setAsBlob(s.data());
    }
}

void StreamLoadParam(int stream, int sql, const QString& paramName) {
    TMemoryStream& s = StreamOf(stream);
    TSQLObject& o = SQLObjectOf(sql);
    if (o.HasParamObjects()) {
        // The stream grows when it is shorter than the data, rather than
        // being written past its end.
        s.place(o.DataSet.params().paramByName(paramName).asBytes());
    } else if (o.IsOracle()) {
        // For Oracle a missing parameter is only declared as a BLOB variable; the stream is not
        // filled here.
        if (!o.DataSet.params().findParam(paramName))
            DeclareOracleVariable(o, paramName, otBLOB);
    }
}

} // namespace tamsel::data

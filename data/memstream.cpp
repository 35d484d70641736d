#include "data/memstream.h"

#include "data/datamd.h"

namespace tamsel::data {

void TMemoryStream::write(const QByteArray& bytes) {
    qint64 end = pos_ + bytes.size();
    if (end > data_.size())
        data_.resize(end, '\0');
    std::copy(bytes.cbegin(), bytes.cend(), data_.begin() + pos_);
    pos_ = end;
}

int StreamCreate(const QString& name) {
    TDataMd& md = DataMd();
    QString n = RegistryName(name);
    int slot = FindFreeSlot(rkStreams);
    if (n.isEmpty()) {
        if (slot < 0)
            return -1;
        n = AutoObjectName(slot);
    } else if (n.startsWith('_')) {
        return -1;
    }
    if (!IsStreamNameUnique(n) || slot < 0)
        return -1;
    md.Streams[slot].Name = n;
    md.Streams[slot].Stream = std::make_unique<TMemoryStream>();
    return slot;
}

bool StreamFree(int handle) {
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
    if (!e.Stream)
        RaiseInvalidHandle(handle);
    return *e.Stream;
}

} // namespace tamsel::data

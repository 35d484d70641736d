// What a list of texts that scripts fill holds on the memory account
// (memory.h), as the allocator hands it out: the list's slots, as many as
// its capacity, and for each text the block of its characters with the
// block's header, the closing zero and the allocator's own rounding and
// bookkeeping. Lines of a few characters cost several times their
// characters so; counting the characters alone let a list of short lines
// take twice and more of what the budget allows.
//
// The list grows here (Reserve), its capacity doubling, once the account
// has taken the slots it grows to, so that nothing is allocated before it
// is charged; a growth past the budget is refused with std::bad_alloc and
// leaves the list as it was. A text is charged by its own block, as if
// nothing shared it (memory.h: shared storage is charged once per holder).
#pragma once

#include "base/listreserve.h"
#include "script/engine/memory.h"

#include <QString>
#include <QStringList>

#include <algorithm>

namespace tamsel::engine::memory {

// The bytes the allocator takes for a block it is asked for: 8 of its own
// bookkeeping, rounded up to 16, and 32 at least.
inline qint64 AllocatorBlockBytes(qint64 requested) { return std::max<qint64>(32, (requested + 8 + 15) & ~qint64(15)); }

// The storage of a text's characters: its block (a 16-byte header, the
// characters of its capacity and the closing zero), or none for a text with
// no block of its own (empty, or a literal of the program).
inline qint64 TextBlockBytes(const QString& text) {
    const qsizetype capacity = text.capacity();
    return capacity > 0 ? AllocatorBlockBytes(16 + 2 * (qint64(capacity) + 1)) : 0;
}

class THeldTexts {
public:
    // Makes room in the list for `more` texts: the capacity doubles (or
    // grows to what is asked), its slots charged first.
    void Reserve(QStringList& list, qsizetype more) {
        const qsizetype need = list.size() + more;
        if (need <= list.capacity())
            return;
        const qsizetype capacity = std::max(need, std::max<qsizetype>(4, 2 * list.capacity()));
        slots_.Set(SlotBytes(capacity));
        try {
            base::ReserveList(list, capacity);
        } catch (...) {
            Noted(list);
            throw;
        }
        Noted(list);
    }
    // A text stored, dropped or replaced by another.
    void Add(const QString& text) { texts_.Add(TextBlockBytes(text)); }
    void Remove(const QString& text) { texts_.Add(-TextBlockBytes(text)); }
    void Replace(const QString& old, const QString& text) { texts_.Add(TextBlockBytes(text) - TextBlockBytes(old)); }
    // True when a text could be stored besides what the list holds now.
    static bool Fits(const QString& text) { return !WouldExceed(TextBlockBytes(text) + qint64(sizeof(QString))); }
    // Empties the list and gives its storage back.
    void Clear(QStringList& list) {
        list = QStringList();
        texts_.Set(0);
        Noted(list);
    }
    // The slots as the list holds them now (after it shrank or was copied).
    void Noted(const QStringList& list) { slots_.Note(SlotBytes(list.capacity())); }

private:
    static qint64 SlotBytes(qsizetype capacity) {
        return capacity > 0 ? AllocatorBlockBytes(16 + qint64(capacity) * qint64(sizeof(QString))) : 0;
    }

    HeldBytes slots_;
    HeldBytes texts_;
};

} // namespace tamsel::engine::memory

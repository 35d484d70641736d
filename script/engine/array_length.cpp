#include "script/engine/array_length.h"

#include <algorithm>

namespace tamsel::engine {

namespace {

constexpr qint64 kSlotBytes = qint64(sizeof(TScriptVariant*));

// The bytes charged for the spare slots now.
qint64 chargedSpare(const TScriptVariant* array) { return 2 * qint64(array->textCharge); }

// The capacity for a length past the present capacity: twice as much (at
// least 4), but never beyond the longest array unless the length itself is.
qsizetype grownCapacity(qsizetype capacity, qsizetype len, qsizetype maxLength) {
    const qsizetype doubled = std::max<qsizetype>(capacity * 2, 4);
    return std::max(len, std::min(doubled, maxLength));
}

} // namespace

void AccountArraySpare(TScriptVariant* array) {
    const QList<TScriptVariant*>& list = *array->list;
    const qint64 spare = qint64(list.capacity() - list.size()) * kSlotBytes;
    memory::Charge(spare - chargedSpare(array));
    array->textCharge = quint32(spare / 2);
}

bool ResizeArray(TScriptVariant* array, qsizetype len, TTypeRec* elem, qint64 elementBytes, qsizetype maxLength) {
    QList<TScriptVariant*>& list = *array->list;
    if (len <= list.size()) {
        while (list.size() > len) DestroyVariant(list.takeLast());
        if (len <= list.capacity() / 4) list.squeeze();
        AccountArraySpare(array);
        return true;
    }
    const qint64 added = qint64(len - list.size());
    if (len <= list.capacity() && list.isDetached()) {
        // Spare slots take the new elements (what the general path below
        // does when the capacity does not change, without its reserve).
        const qint64 spare = qint64(list.capacity() - len) * kSlotBytes;
        if (memory::WouldExceed(added * elementBytes + spare - chargedSpare(array))) return false;
        for (qint64 i = 0; i < added; ++i) list.append(CreateVariant(elem));
        AccountArraySpare(array);
        return true;
    }
    // What the account holds more once the array is len long with the capacity given.
    const qint64 elements = added * elementBytes;
    auto fits = [&](qsizetype capacity) {
        return !memory::WouldExceed(elements + qint64(capacity - len) * kSlotBytes - chargedSpare(array));
    };
    qsizetype capacity = list.capacity();
    if (len > capacity) {
        capacity = grownCapacity(capacity, len, maxLength);
        if (!fits(capacity)) capacity = len;
    }
    if (!fits(capacity)) return false;
    list.reserve(capacity);
    while (list.size() < len) list.append(CreateVariant(elem));
    AccountArraySpare(array);
    return true;
}

} // namespace tamsel::engine

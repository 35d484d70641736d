#include "script/engine/array_length.h"

#include "base/listreserve.h"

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

// The capacity for a length past the present capacity once the grown one
// would pass the budget: room for as many more elements as the budget could
// still hold (never more than grown), so that the array's storage moves
// once more at most before the budget ends, and not at every element. A
// further element costs its spare slot and then the rest of its bytes; the
// room is what the account has left once the len elements are held and the
// spare slots charged now are given back.
qsizetype lastCapacity(const TScriptVariant* array, qsizetype len, qint64 elements, qint64 elementBytes,
                       qsizetype grown) {
    const qint64 room = memory::Budget() - memory::Held() + chargedSpare(array) - elements;
    if (room <= 0 || elementBytes <= 0) return len;
    return qsizetype(std::min<qint64>(qint64(len) + room / elementBytes, grown));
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
        if (!fits(capacity)) capacity = lastCapacity(array, len, elements, elementBytes, capacity);
    }
    if (!fits(capacity)) return false;
    base::ReserveList(list, capacity);
    while (list.size() < len) list.append(CreateVariant(elem));
    AccountArraySpare(array);
    return true;
}

} // namespace tamsel::engine

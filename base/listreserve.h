// ReserveList: QList::reserve that fails cleanly.
//
// QList::reserve of a list that holds elements copies them into the new
// storage without checking that it got any: where the allocation fails (an
// address space that has run out) it writes through a null pointer. Reserved
// on an empty list, a failed allocation only leaves that list without
// storage. So the storage is taken by an empty list first, checked, and the
// elements moved over; a failure throws std::bad_alloc and leaves the list
// as it was.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QList>

#include <algorithm>
#include <new>

namespace tamsel::base {

// Makes the list unshared with room for `capacity` elements at least.
template <class T> void ReserveList(QList<T>& list, qsizetype capacity) {
    capacity = std::max(capacity, list.size());
    if (list.isDetached() && capacity <= list.capacity())
        return;
    QList<T> grown;
    grown.reserve(capacity);
    if (grown.capacity() < capacity)
        throw std::bad_alloc();
    grown.append(std::move(list));
    list = std::move(grown);
}

} // namespace tamsel::base

// Storage of value records (TScriptVariant's operator new and delete).
//
// A script makes values by the million: operands that live for one step,
// and array elements that a script appends one at a time and frees all at
// once at the end of the run. Each thread takes them from slabs of its own,
// blocks of 64 KB aligned to their size, so that a value finds its slab
// from its address alone:
//
//  - a slab hands out its never-used records in address order first, then
//    those freed back to it, newest first (still in the cache);
//  - a slab none of whose records is in use any more goes back to the
//    system, except up to 32 MB of them kept empty for the next values (a
//    script that frees its values and makes as many again, or the next run
//    of a script, touches no new memory);
//  - a record freed on a thread other than the one that made it goes onto
//    its slab's list of remote frees under a lock, and its own thread takes
//    them back when it looks for room; once that thread has ended, the last
//    such free releases the slab.
//
// The memory account is kept by the caller: these routines only place and
// release records.
#pragma once

#include <cstddef>

namespace tamsel::engine::slabs {

// Room for one value record (at most 64 bytes).
void* Take();
// Gives a record back; p came from Take on any thread.
void Give(void* p) noexcept;

// Slabs the calling thread holds now (for tests).
std::size_t HeldSlabs();

} // namespace tamsel::engine::slabs

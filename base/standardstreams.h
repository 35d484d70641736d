// The program's standard output and standard error, and how a run ends when
// what was written to them was lost.
//
// A write the system refuses there (a file-size limit with SIGXFSZ ignored,
// a full disk, a device such as /dev/full) sets the stream's error flag and
// drops the bytes; the C library keeps no reason. A run whose output was lost
// must not end as a success: as the core utilities do, every program ends
// through FinishStandardStreams, which writes what is still buffered, looks
// at both streams and, when either failed, ends with a non-zero status,
// saying on standard error (while that still works) that standard output
// could not be written and why.
//
// The writers of standard output write through PutBytes and FlushStream,
// which keep the system's reason of the first refusal for that message; a
// refusal met by another writer is told without a reason.
//
// This header sits below every component: it needs Qt Core only.
#pragma once

#include <QByteArrayView>

#include <cstdio>

namespace tamsel::base {

// Writes the bytes to the stream (through its buffer); false when the system
// refused them. Takes no storage.
bool PutBytes(FILE* stream, QByteArrayView bytes) noexcept;

// Writes what the stream holds in its buffer; false when the system refused it.
bool FlushStream(FILE* stream) noexcept;

// The program's exit status once both streams are flushed and looked at:
// `status`, or 1 in place of 0 when either stream lost what was written.
// Call it last, with the status main() is about to return.
int FinishStandardStreams(int status) noexcept;

} // namespace tamsel::base

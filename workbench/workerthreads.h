// The worker threads the libraries start for the program.
//
// Everything the workbench does runs on the user-interface thread, but Qt
// starts threads of its own and waits for them: the raster paint engine and
// its image conversions hand large fills to Qt's global thread pool, the
// accessibility bridge of an X display calls the session bus through the
// D-Bus thread, the X connection reads its events on a thread. A start the
// system refuses (no address space left for the stack, under a limit such
// as ulimit -v) leaves the waiting side waiting for ever: the program hangs.
//
// So the global pool gets one thread with a small stack, started before
// anything is painted and kept for the program's life (by default it starts
// a thread per processor at the first large fill, and starts them again
// after they have been idle a while); and a thread Qt cannot start ends the
// program at once as out of memory (status 1), before anything waits on it.
//
// The C library gives each thread that allocates an arena of its own,
// reserving 64 MB of address space for it. Under a limit of the address
// space that reservation would take a good part of what the program and
// its scripts' budget counted on, so there every thread allocates from the
// main arena.
#pragma once

namespace tamsel::workbench {

// Sets the allocator and the global pool up, watches Qt's thread starts
// from now on, and starts the pool's thread.
void SetUpWorkerThreads();

} // namespace tamsel::workbench

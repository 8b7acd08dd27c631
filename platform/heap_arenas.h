#pragma once
// Bounds the number of heap arenas of the process; called first thing in main.
//
// glibc gives each new thread an arena of its own up to eight per core, and an arena keeps the
// memory its threads freed after they end. Every record starts new reader and decoder threads,
// so a long play list grew by 13-34 MiB with no leak; two arenas keep it flat (measured with
// bench/scripts/playlist_soak.sh) and the threads' allocations are few and pooled.
namespace kov {

void LimitHeapArenas();

// Gives the pages of freed heap memory back to the system. The heap keeps what a closed record's
// reader and decoders freed (their buffers are large, so the allocator raises the size it keeps
// for itself as they come and go); called when a record has been closed.
void ReturnFreedHeap();

}  // namespace kov

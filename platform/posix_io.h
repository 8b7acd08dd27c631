#pragma once
// The file system calls every writer and copier needs, done whole: writes and reads that go on
// after a signal and after a short count, the system's text for an error number, and the copy
// of one open file into another (in the kernel where it can).
//
// A call that fails returns false with errno as the failing system call left it; the copy says
// why in its `error` as well (see ARCHITECTURE.md, Errors).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace kov {

// The system's text for `err`; that of EIO when `err` is 0 (a call failed without saying why).
std::string errno_text(int err);

// Writes all `size` bytes; false with errno set (ENOSPC when the system took no byte).
bool write_all(int fd, const void* data, size_t size);
// The same at `offset`, leaving the file position alone.
bool pwrite_all(int fd, const void* data, size_t size, uint64_t offset);

// Reads until `size` bytes, the end of the file or an error: the bytes read. `err` (may be null)
// gets the error number, or 0 when the read stopped at the end of the file or got everything.
size_t read_full(int fd, void* data, size_t size, int* err = nullptr);
// The same from `offset`, leaving the file position alone.
size_t pread_full(int fd, void* data, size_t size, uint64_t offset, int* err = nullptr);

// Copies `in` from its position to its end into `out` at its position, in the kernel
// (copy_file_range) where the two file systems allow it, else through a buffer. `copied` gets
// the bytes copied (a source that shrank meanwhile is told from a whole copy by its size);
// `on_piece` (may be empty) hears the count after each piece. False with "cannot read: ...",
// "cannot write: ..." or "cannot copy: ..." in `error`.
bool copy_file_data(int in, int out, uint64_t* copied,
                    const std::function<void(uint64_t copied)>& on_piece = {},
                    std::string* error = nullptr);

}  // namespace kov

#pragma once

// Platform: memory blocks for the store's big arrays (with large pages where
// the system has them) and reading a big file on two cores. Kept apart so
// that the rest of the store stays portable.

#include <cstddef>

class QFile;

/// The few calls that speak to the operating system directly: memory blocks
/// and reading a file.
///
/// Large blocks for the store's big arrays. Filling a fresh block of a hundred
/// megabytes page by page costs a fault per 4 KiB page; where the system
/// offers large pages, asking for them makes loading a big dictionary and
/// probing its index markedly faster.
namespace platform
{

void *allocate(std::size_t bytes);
void deallocate(void *p, std::size_t bytes) noexcept;
/// Asks for large pages on an existing block; harmless where unsupported.
void advise(void *p, std::size_t bytes) noexcept;

/// Gives back to the system the memory that blocks freed since the start
/// left in the heap, where the C library keeps it otherwise.
void releaseFreedMemory() noexcept;

/// Reads up to \a size bytes from the start of \a file into \a buffer, a
/// large file in two halves at once where the system reads at an offset
/// (copying a hundred megabytes out of the cache is worth two cores).
/// Returns the count read; the file position afterwards is that count.
long long readFromStart(QFile &file, char *buffer, long long size);

} // namespace platform

// Replaces a file in one step, safely: the new content goes to a temporary created afresh beside it,
// which is renamed over the old one once it is whole and on disk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace control {

// Writes a new `path` through `write`, which gets the descriptor of a new, empty temporary file in
// path's folder and returns whether it wrote everything. The temporary ("<name>.tmp", or
// "<name>.tmp.<pid>.<n>" when a directory or another run holds that name) is created with
// O_CREAT|O_EXCL|O_NOFOLLOW: never through a link, never opening what is already there; a stale
// one that is not a directory is unlinked first (only the name). Then fsync, rename, and the folder
// synced. A link at `path` is followed only when it and the regular file it ends at both belong to
// the user running the program; anything else but a regular file we may write (or nothing) at
// `path` is refused. The new file keeps the old one's permission bits. On any failure returns false,
// the temporary is removed and the old file is untouched.
bool ReplaceFile(const std::string& path, const std::function<bool(int fd)>& write);

// Writes all of data to fd, going on after interrupted or partial writes.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace control

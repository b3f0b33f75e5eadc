// Replaces a file in one step, safely: the new content goes to a temporary of this writer's own,
// created afresh beside it, which is renamed over the old one once it is whole and on disk; and opens
// a file for reading under the same rule about links.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace control {

// Writes a new `path` through `write`, which gets the descriptor of a new, empty temporary file in
// path's folder and returns whether it wrote everything. Writers of one file take turns: the whole
// replacement, `write` included, runs under an exclusive lock (flock) of "<name>.lock" beside the
// file, so `write` may read what the file holds now and build on it. The temporary,
// "<name>.tmp.<pid>.<n>", is this writer's alone, created with O_CREAT|O_EXCL|O_NOFOLLOW: never
// through a link, never opening what is already there. Temporaries found under the lock
// ("<name>.tmp" and "<name>.tmp.*", anything but a directory) were left by writers that died: their
// names are removed. Then fsync, rename, and the folder synced. A link at `path` is followed only
// when it and the regular file it ends at both belong to the user running the program; anything else
// but a regular file we may write (or nothing) at `path` is refused. The new file keeps the old one's
// permission bits, or gets newFileMode (less the umask) when there was none. On any failure returns
// false with the reason in `why` (when given), the temporary is removed and the old file is untouched.
bool ReplaceFile(const std::string& path, const std::function<bool(int fd)>& write, std::string* why = nullptr,
                 unsigned newFileMode = 0666);

// Opens `path` for reading without waiting (O_NONBLOCK), under ReplaceFile's rule: a link is followed
// only when it and the regular file it ends at belong to the user running the program. Returns the
// descriptor, or -1 with errno set (ENOENT: nothing there; EPERM: a link refused).
int OpenToRead(const std::string& path);

// Why ReplaceFile could not write `path` as things stand (its folder missing or not writable, a link
// or a file it refuses): empty when it could.
std::string WhyNotReplaceable(const std::string& path);

// Writes all of data to fd, going on after interrupted or partial writes.
bool WriteAll(int fd, const void* data, size_t size);

}  // namespace control

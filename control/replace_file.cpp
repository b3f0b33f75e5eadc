#include "control/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace control {

namespace {

// Where a file goes: the folder (open, for the *at calls) and the file's name in it.
struct Target {
    int directory = -1;
    std::string name;
    mode_t mode = 0666;  // the old file's permissions, kept by the new one

    Target() = default;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;
    ~Target() {
        if (directory >= 0) ::close(directory);
    }
};

void SplitPath(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        directory = ".";
        name = path;
    } else {
        directory = slash == 0 ? "/" : path.substr(0, slash);
        name = path.substr(slash + 1);
    }
}

// Decides where the file is written. A link is followed only when it and the file it ends at both
// belong to the user running the program (a player's own link to a file kept elsewhere); a link of
// anyone else's, a dangling one, or anything but a regular file at the end is refused.
bool FindTarget(const std::string& fileName, Target& target) {
    std::string path = fileName;
    struct stat link;
    if (::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (link.st_uid != ::geteuid()) return false;
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) == nullptr) return false;
        struct stat end;
        if (::stat(resolved, &end) != 0 || !S_ISREG(end.st_mode) || end.st_uid != ::geteuid()) return false;
        path = resolved;
    }
    std::string directory;
    SplitPath(path, directory, target.name);
    if (target.name.empty()) return false;
    target.directory = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.directory < 0) return false;
    // Checked again in the folder itself, without following anything: a link put here meanwhile is
    // refused too.
    struct stat info;
    if (::fstatat(target.directory, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) return false;
        // A file we may not write stays as it is, as it would if it were written in place.
        if (::faccessat(target.directory, target.name.c_str(), W_OK, AT_EACCESS) != 0) return false;
        target.mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        return false;
    }
    return true;
}

// Creates a new, empty temporary file beside the target, never through a link and never opening
// anything that is already there; returns its descriptor (or -1) and its name in `name`.
int CreateTemporary(const Target& target, std::string& name) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    name = target.name + ".tmp";
    int fd = ::openat(target.directory, name.c_str(), flags, target.mode);
    if (fd >= 0 || errno != EEXIST) return fd;
    struct stat stale;
    if (::fstatat(target.directory, name.c_str(), &stale, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(stale.st_mode) &&
        ::unlinkat(target.directory, name.c_str(), 0) == 0) {
        fd = ::openat(target.directory, name.c_str(), flags, target.mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    for (int attempt = 0; attempt < 8; ++attempt) {
        name = target.name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        fd = ::openat(target.directory, name.c_str(), flags, target.mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::function<bool(int fd)>& write) {
    Target target;
    if (!FindTarget(path, target)) return false;
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) return false;
    bool ok = write(fd);
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(target.directory, temporary.c_str(), target.directory, target.name.c_str()) == 0;
    if (!ok) {
        ::unlinkat(target.directory, temporary.c_str(), 0);
        return false;
    }
    // Makes the rename durable; a folder that cannot be synced is left to the system.
    ::fsync(target.directory);
    return true;
}

}  // namespace control

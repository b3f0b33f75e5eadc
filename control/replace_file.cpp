#include "control/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace control {

namespace {

// A descriptor closed with its owner.
struct Descriptor {
    int fd = -1;

    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Where a file goes: the folder (open, for the *at calls) and the file's name in it.
struct Target {
    Descriptor directory;
    std::string name;
    mode_t mode = 0666;  // the old file's permissions, kept by the new one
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

// Where a link at `path` may be followed to: the player's own link to a regular file of the player's.
// Returns `path` itself when it is no link, the file it ends at when followed, or empty with `why`
// when refused.
std::string FollowOwnLink(const std::string& path, std::string& why) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    if (link.st_uid != ::geteuid()) {
        why = "a link that belongs to another user";
        return {};
    }
    char resolved[PATH_MAX];
    struct stat end;
    if (::realpath(path.c_str(), resolved) == nullptr || ::stat(resolved, &end) != 0 || !S_ISREG(end.st_mode)) {
        why = "a link to no regular file";
        return {};
    }
    if (end.st_uid != ::geteuid()) {
        why = "a link to another user's file";
        return {};
    }
    return resolved;
}

// Decides where the file is written (see FollowOwnLink for links).
bool FindTarget(const std::string& fileName, Target& target, std::string& why) {
    const std::string path = FollowOwnLink(fileName, why);
    if (path.empty()) return false;
    std::string directory;
    SplitPath(path, directory, target.name);
    if (target.name.empty()) {
        why = "no file name";
        return false;
    }
    target.directory.fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.directory.fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Checked again in the folder itself, without following anything: a link put here meanwhile is
    // refused too.
    struct stat info;
    if (::fstatat(target.directory.fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(info.st_mode)) {
            why = S_ISLNK(info.st_mode) ? "a link put there meanwhile" : "not a regular file";
            return false;
        }
        // A file we may not write stays as it is, as it would if it were written in place.
        if (::faccessat(target.directory.fd, target.name.c_str(), W_OK, AT_EACCESS) != 0) {
            why = std::strerror(errno);
            return false;
        }
        target.mode = info.st_mode & 0777;
    } else if (errno != ENOENT) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

// The writers' lock of the target: "<name>.lock" beside it, held until the descriptor closes. A lock
// that cannot be had (a folder we may not write, something planted in its place, a holder that does
// not let go within a few seconds) leaves the replacement unlocked: -1.
int TakeLock(const Target& target) {
    const std::string name = target.name + ".lock";
    // Read and write where it may (a network file system locks only such files), else read only.
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(target.directory.fd, name.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = ::openat(target.directory.fd, name.c_str(), O_RDONLY | flags, 0666);
    if (fd < 0) return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() > giveUp) {
            ::close(fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return fd;
}

bool IsTemporaryName(const std::string& entry, const std::string& name) {
    const std::string stem = name + ".tmp";
    return entry == stem || (entry.size() > stem.size() + 1 && entry.compare(0, stem.size() + 1, stem + ".") == 0);
}

// Under the lock: the temporaries of writers that died before their rename (only the names; a
// directory stays).
void RemoveStaleTemporaries(const Target& target) {
    const int copy = ::dup(target.directory.fd);
    if (copy < 0) return;
    DIR* folder = ::fdopendir(copy);
    if (folder == nullptr) {
        ::close(copy);
        return;
    }
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsTemporaryName(entry->d_name, target.name)) continue;
        struct stat info;
        if (::fstatat(target.directory.fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
            ::unlinkat(target.directory.fd, entry->d_name, 0);
    }
    ::closedir(folder);
}

// Creates this writer's new, empty temporary file beside the target, never through a link and never
// opening anything that is already there; returns its descriptor (or -1) and its name in `name`.
int CreateTemporary(const Target& target, std::string& name) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 64; ++attempt) {
        name = target.name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        const int fd = ::openat(target.directory.fd, name.c_str(), flags, target.mode);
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
        if (written == 0) errno = ENOSPC;
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool ReplaceFile(const std::string& path, const std::function<bool(int fd)>& write, std::string* why,
                 unsigned newFileMode) {
    std::string reason;
    auto fail = [&](const std::string& what) {
        if (why != nullptr) *why = what;
        return false;
    };
    Target target;
    if (!FindTarget(path, target, reason)) return fail(reason);
    struct stat existing;
    if (::fstatat(target.directory.fd, target.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        target.mode = static_cast<mode_t>(newFileMode & 0777);
    const Descriptor lock(TakeLock(target));
    if (lock.fd >= 0) RemoveStaleTemporaries(target);
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0) return fail(std::strerror(errno));
    errno = 0;
    bool ok = write(fd);
    if (!ok) reason = errno != 0 ? std::strerror(errno) : "the content could not be made";
    if (ok && ::fsync(fd) != 0) ok = false, reason = std::strerror(errno);
    if (::close(fd) != 0 && ok) ok = false, reason = std::strerror(errno);
    if (ok && ::renameat(target.directory.fd, temporary.c_str(), target.directory.fd, target.name.c_str()) != 0)
        ok = false, reason = std::strerror(errno);
    if (!ok) {
        ::unlinkat(target.directory.fd, temporary.c_str(), 0);
        return fail(reason);
    }
    // Makes the rename durable; a folder that cannot be synced is left to the system.
    ::fsync(target.directory.fd);
    return true;
}

std::string WhyNotReplaceable(const std::string& path) {
    Target target;
    std::string why;
    if (!FindTarget(path, target, why)) return why;
    if (::faccessat(target.directory.fd, ".", W_OK | X_OK, AT_EACCESS) != 0) return std::strerror(errno);
    return {};
}

int OpenToRead(const std::string& path) {
    std::string why;
    const std::string followed = FollowOwnLink(path, why);
    if (followed.empty()) {
        errno = EPERM;
        return -1;
    }
    // No link is followed now: one put in its place meanwhile is refused (ELOOP).
    const int fd = ::open(followed.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) errno = EPERM;
    return fd;
}

}  // namespace control

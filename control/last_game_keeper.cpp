#include "control/last_game_keeper.h"

#include <pthread.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "control/data_folder.h"
#include "control/replace_file.h"

namespace control {

namespace {

// Without threads (the browser build) every copy is made at once.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = false;
#else
constexpr bool kThreads = true;
#endif

// "last.dem" gives ".", "/last.dem" gives "/" and "/a/last.dem" gives "/a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The worker uses this object's members, so it must be joined before they are destroyed.
CLastGameKeeper::~CLastGameKeeper() { Finish(); }

void CLastGameKeeper::Keep(const std::string& path, const std::string& header, int spool, off_t length) {
    if (!kThreads) {
        // Copied at once from the spool itself: the browser's dup opens the file again by its path,
        // which is an empty new file for an unlinked spool.
        Copy(Job{path, header, spool, length});
        return;
    }
    Job job{path, header, ::dup(spool), length};
    if (job.spool < 0) {
        ReportDataFolderFailure("cannot copy the session (" + std::string(std::strerror(errno)) +
                                "); the last game is not kept");
        return;
    }
    if (!m_running) {
        // A small stack (the copy's block is on the heap): little address space taken, and a thread
        // that cannot be had leaves the copy to be made at once.
        m_stopping = false;
        pthread_attr_t attributes;
        pthread_t thread;
        m_running = ::pthread_attr_init(&attributes) == 0 &&
                    ::pthread_attr_setstacksize(&attributes, 256 * 1024) == 0 &&
                    ::pthread_create(&thread, &attributes, &CLastGameKeeper::Run, this) == 0;
        ::pthread_attr_destroy(&attributes);
        if (!m_running) {
            Copy(job);
            ::close(job.spool);
            return;
        }
        m_worker = thread;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_hasWaiting) ::close(m_waiting.spool);
    m_waiting = job;
    m_hasWaiting = true;
    m_changed.notify_all();
}

void CLastGameKeeper::Finish() {
    if (!m_running) return;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_changed.notify_all();
    }
    ::pthread_join(m_worker, nullptr);
    m_running = false;
}

void* CLastGameKeeper::Run(void* keeper) {
    static_cast<CLastGameKeeper*>(keeper)->Work();
    return nullptr;
}

void CLastGameKeeper::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A waiting job is looked at before the stop flag, so one handed over just before Finish
        // is still copied.
        m_changed.wait(lock, [&] { return m_hasWaiting || m_stopping; });
        if (!m_hasWaiting) return;  // stopping with nothing left
        const Job job = m_waiting;
        m_hasWaiting = false;
        // The lock is released for the copy, so Keep can fill the slot meanwhile without waiting
        // for the disk.
        lock.unlock();
        try {
            Copy(job);
        } catch (const std::bad_alloc&) {
            ReportDataFolderFailure("out of memory for the copy; the last game is not kept");
        }
        ::close(job.spool);
        lock.lock();
    }
}

void CLastGameKeeper::Copy(const Job& job) {
    // The high scores come first: a copy that would fill the folder is not made.
    struct statvfs room;
    if (::statvfs(FolderOf(job.path).c_str(), &room) == 0) {
        const unsigned long long free = static_cast<unsigned long long>(room.f_bavail) * room.f_frsize;
        const unsigned long long needed = job.header.size() + static_cast<unsigned long long>(job.length);
        // A 200-byte header and a 1 MiB spool need 1048776 bytes, so at least 1310920 must be
        // free. When statvfs fails, the copy is tried without this check.
        if (free < needed + kReserveBytes) {
            ReportDataFolderFailure("only " + std::to_string(free / 1024) + " KiB free in " + FolderOf(job.path) +
                                    ": the room is kept for the high scores and the last game is not kept");
            return;
        }
    }
    std::string why;
    const bool written = ReplaceFile(
        job.path,
        [&](int fd) {
            if (!WriteAll(fd, job.header.data(), job.header.size())) return false;
            std::vector<char> block(64 * 1024);
            for (off_t at = 0; at < job.length;) {
                const size_t want =
                    static_cast<size_t>(std::min<off_t>(static_cast<off_t>(block.size()), job.length - at));
                // The duplicated descriptor shares its file offset with the session's own; pread
                // takes the position as an argument and leaves that offset alone.
                const ssize_t got = ::pread(job.spool, block.data(), want, at);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    // Reaching the end before `length` bytes sets no errno, so EIO is put there as
                    // the reason.
                    if (got == 0) errno = EIO;
                    return false;
                }
                if (!WriteAll(fd, block.data(), static_cast<size_t>(got))) return false;
                at += got;
            }
            return true;
        },
        &why, 0600);
    if (!written) ReportDataFolderFailure("cannot write " + job.path + " (" + why + "); the last game is not kept");
}

}  // namespace control

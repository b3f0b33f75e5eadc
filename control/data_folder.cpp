/*
 * Works out which folder holds the run's files, creates it on request and reports what goes wrong
 * with it. DataFolder only chooses a path, from its arguments and the environment, and leaves the
 * disk alone; MakeFolders does the creating. The report functions share one record behind a mutex:
 * ReportDataFolderFailure fills it, TakeDataFolderNotice hands out the first failure once, and
 * ResetDataFolderReports clears it.
 */
#include "control/data_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>

#include "control/trace.h"

namespace control {

namespace {

constexpr const char* kGameFolder = "citadelskyguard";

// Null and relative paths are refused alike, so a caller moves on to its next choice.
bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

bool IsFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Once noticeTaken is set, later failures go to stderr only, until a reset.
struct Reports {
    std::set<std::string> said;
    std::string notice;
    bool noticeTaken = false;
};

// Hold g_reportsMutex for as long as the returned reference is used.
Reports& TheReports() {
    static Reports reports;
    return reports;
}

// Reports come from the thread that keeps last.dem too.
std::mutex g_reportsMutex;

}  // namespace

void ReportDataFolderFailure(const std::string& what) {
    const std::lock_guard<std::mutex> lock(g_reportsMutex);
    Reports& reports = TheReports();
    if (!reports.said.insert(what).second) return;
    std::fprintf(stderr, "citadelskyguard: %s\n", Printable(what).c_str());
    if (reports.notice.empty() && !reports.noticeTaken) reports.notice = what;
}

std::string TakeDataFolderNotice() {
    const std::lock_guard<std::mutex> lock(g_reportsMutex);
    Reports& reports = TheReports();
    if (reports.noticeTaken || reports.notice.empty()) return {};
    reports.noticeTaken = true;
    return Printable(reports.notice);
}

void ResetDataFolderReports() {
    const std::lock_guard<std::mutex> lock(g_reportsMutex);
    TheReports() = Reports{};
}

std::string UserDataFolder(const char* xdgDataHome, const char* home) {
    if (IsAbsolute(xdgDataHome)) return InFolder(xdgDataHome, kGameFolder);
    if (IsAbsolute(home)) return InFolder(InFolder(home, ".local/share"), kGameFolder);
    return {};
}

std::string DataFolder(bool userData, const std::string& dataDir, std::string& warning) {
    warning.clear();
    if (!dataDir.empty()) return dataDir;
    if (!userData) return {};
    const char* home = std::getenv("HOME");
    // A relative HOME is treated like a missing one.
    if (!IsAbsolute(home)) {
        const passwd* user = ::getpwuid(::getuid());
        if (user != nullptr) home = user->pw_dir;
    }
    std::string folder = UserDataFolder(std::getenv("XDG_DATA_HOME"), home);
    if (folder.empty()) warning = "--user-data: no home folder is known; the files stay in the current directory";
    return folder;
}

bool MakeFolders(const std::string& path) {
    if (path.empty()) return false;
    if (IsFolder(path)) return true;
    // Each parent first, then this one.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        // For "/a/b/c" this tries "/a", then "/a/b"; the whole path follows after the loop.
        const std::string parent = path.substr(0, slash);
        // EEXIST passes because another process may have just made the folder; a plain file in the
        // way fails a later step.
        if (!IsFolder(parent) && ::mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return IsFolder(path);
}

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

}  // namespace control

// A folder of the fuzz target's own for the files it writes: in memory (/dev/shm) where there is
// one, so that writing and syncing files is quick, else under /tmp; removed at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/fuzz/fuzz_check.h"

inline const std::string& FuzzFolder() {
    static char folder[64];
    static const std::string path = [] {
        std::snprintf(folder, sizeof folder, "%s/csg_fuzz_XXXXXX", access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
        FUZZ_CHECK(mkdtemp(folder) != nullptr);
        std::atexit([] { std::filesystem::remove_all(folder); });
        return std::string(folder);
    }();
    return path;
}

/*
 * Decides whether drawing would fall to the processor by running this same program again as a
 * child and reading one word from its stdout. SoftwareOnly asks through AskChild and keeps the
 * result; RunInChild is the other end, which creates the renderer, inspects it and prints.
 * Silence, failure or a timeout counts as software, so only an explicit "gpu" selects the GPU
 * path.
 */
#include "ddi/sdl/renderer_probe.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <string>

extern char** environ;

namespace ddi {

namespace {

bool Contains(const char* text, const char* part) { return text != nullptr && SDL_strcasestr(text, part) != nullptr; }

// What the child says: "gpu", "software", or empty when it said nothing in time.
std::string AskChild() {
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child; the dup2 action below gives it the
    // write end as stdout only.
    if (pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char self[] = "/proc/self/exe";
    char option[64];
    std::snprintf(option, sizeof option, "%s", CRendererProbe::kOption);
    char* argv[] = {self, option, nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's own write end must be closed before reading, or end-of-file would never arrive
    // and the loop would run to its deadline.
    close(out[1]);
    std::string answer;
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        char buffer[64];
        for (;;) {
            // Recomputed on each pass, so interrupted polls and partial output do not stretch the
            // 3 s.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{out[0], POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            answer.append(buffer, static_cast<size_t>(n));
        }
        kill(pid, SIGKILL);  // done or too slow; either way it has nothing more to say
        // Collecting the child leaves no zombie. The kill comes first, since waiting on a hung
        // child would block.
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    close(out[0]);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' ')) answer.pop_back();
    return answer;
}

}  // namespace

bool CRendererProbe::SoftwareOnly() {
    // The static runs the child once, on the first call, which may block for about 3 s.
    static const bool software = AskChild() != "gpu";
    return software;
}

int CRendererProbe::RunInChild() {
    // Exiting without printing gives the parent an empty answer, hence software.
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    bool software = true;
    SDL_RendererInfo info{};
    if (renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 && !Contains(info.name, "software")) {
        software = false;
        // The substring also matches SDL's OpenGL ES renderers. These can run on a software
        // rasteriser behind an accelerated flag, so the GL renderer string decides; other
        // renderers are judged by SDL's name alone.
        if (Contains(info.name, "opengl")) {
            using GetString = const unsigned char* (*)(unsigned int);
            auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
            const char* name = getString ? reinterpret_cast<const char*>(getString(0x1F01)) : nullptr;  // GL_RENDERER
            software = name == nullptr || Contains(name, "llvmpipe") || Contains(name, "softpipe") ||
                       Contains(name, "software") || Contains(name, "swrast");
        }
    }
    std::printf("%s\n", software ? "software" : "gpu");
    // Stdout is a pipe here and therefore buffered, and _exit does not flush it; without this the
    // answer would be lost.
    std::fflush(stdout);
    _exit(0);  // no orderly SDL shutdown: the answer is given and the process goes away
}

}  // namespace ddi

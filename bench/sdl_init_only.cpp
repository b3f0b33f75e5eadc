// The start-up floor: a program that only sets SDL up for video, audio and events on SDL's dummy
// drivers and shuts it down again (bench_sdl_init_only), timed beside a one-frame headless run.
#include <SDL.h>

#include <cstdlib>

int main(int, char**) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Quit();
    return 0;
}

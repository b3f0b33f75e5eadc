// The program's entry: the frame loop around the game object.
#include "game/game.h"
#include "shell/frame_loop.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    return shell::RunWinMain(g_game, instance, showCommand);
}

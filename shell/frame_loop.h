// The process entry and the frame loop, generic over the game object so that the loop can be driven
// with a stand-in game: RunWinMain<Game> registers the class, creates and shows the window, sets the
// game up, runs a frame whenever the message queue is empty and shuts the game down at the quit
// message.
// Game needs: int32_t Init(), void Render(), void RenderRules() (what Render decides besides the
// pixels, and the Flip), int32_t Update(float), void OnEscape(), void Shutdown(),
// bool OnKeyDown(WPARAM key, bool repeat) (true: the game took the key, which then means nothing
// else), bool TakesLetters() (true while typed letters belong to the game, so "P" does not pause),
// and the constant Game::kQuit, the result of Update that ends the run.
//
// One frame (FrameLoop::Step), in this order:
//   the start of the message pass (after the frame before; the first one after set-up)
//     control::DemoPass             the demo's pass: a recording's header, --timedemo's frame cost,
//                                   the last game kept at its end
//     control::ObserveFrameEnd      the trace observer of the frame before; trace lines now belong
//                                   to the coming frame
//     platform::BeginInputPass      the start-up is over; the last pass's key taps are released
//     platform::PumpHostEvents      the host's events become messages and live input
//     platform::TickInput           sticks and held directions move the pointer by the last frame's time
//     control::CloseAtLimitOrSignal --frames reached or a termination signal: a close, once
//   the messages, until the queue is empty and no input is left for the coming frame
//     PeekMessageA + DispatchMessageA  one message to the window procedure (WM_QUIT ends the run:
//                                   control::LoopEnded)
//     control::DeliverInput         one input event (live first, then the script's or the demo's):
//                                   mouse events reach the game at once, keys through the queue, the
//                                   input mapper reading the game's mode at each event
//   the frame
//     platform::StepFrame           the frame counter's step
//     control::FrameBegins          trace lines belong to the new frame; the demo follows it
//     Game::Render                  or Game::RenderRules, drawing nothing, when nobody sees the
//                                   frame (control::FrameSeen) or while paused the picture drawn
//                                   since the pause is kept (DDIDevice_PictureKept)
//     control::FrameElapsed         the frame's time, measured (recorded) or a playback's
//     control::WaitWhilePaused      paused: a live run waits for an event (at most 0.5 s)
//     Game::Update
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "control/frame_steps.h"
#include "control/trace.h"
#include "ddi/ddi.h"
#include "platform/platform.h"
#include "platform/win32.h"
#include "common/globals.h"

extern int32_t g_paused;        // 1 while the game is paused
extern LONGLONG g_lastCounter;  // counter at the last frame-time measurement or timer reset
extern char g_errorText[256];   // the last start-up failure text; shown again at exit

namespace shell {

// How the last run started, for the process's exit code.
enum class Startup { Ok, NoWindow, SetupFailed };
Startup LastStartup();
// The game's Init result of the last run (1 = success; 0 until Init ran).
int32_t LastInitResult();
void RecordStartup(Startup startup, int32_t initResult);

// The text shown for a failed start-up by the game's Init code.
const char* StartupFailureText(int32_t code);

// For tests: pause, counter, error text and the start-up record as at process start.
void ResetLoopForTest();

// Called once when a run has ended (after the game's shutdown, or when no window could be made).
void SetRunEnd(void (*handler)());
void RunEnded();

// Pauses (1) or resumes (0): the platform follows (pointer, "PAUSED" shown), and a change is traced
// as {"ev":"pause","on":0|1}.
inline int64_t g_pauseChanges = 0;  // how often the pause began or ended
inline void SetPaused(int32_t paused) {
    if (paused == g_paused) return;
    g_paused = paused;
    ++g_pauseChanges;
    platform::SetPaused(paused == 1);
    control::TraceLine(std::string("\"ev\":\"pause\",\"on\":") + (paused == 1 ? "1" : "0"));
}

// Why the game is paused: the player's own pause lasts until the player resumes; the one a lost focus
// made ends when the focus comes back.
struct PauseCauses {
    bool player = false;
    bool focus = false;
};
inline PauseCauses g_pauseCauses;

inline void FollowPauseCauses() { SetPaused(g_pauseCauses.player || g_pauseCauses.focus ? 1 : 0); }

// The window lost (false) or gained (true) the focus.
inline void PauseForFocus(bool focus) {
    g_pauseCauses.focus = !focus;
    FollowPauseCauses();
}

// Pause or "P": pauses, or resumes whatever paused the game.
inline void TogglePause() {
    g_pauseCauses = PauseCauses{};
    g_pauseCauses.player = g_paused != 1;
    FollowPauseCauses();
}

// Drops the time since the last frame's measurement (the next frame's time starts now); a demo being
// recorded keeps what was dropped as a gap line. The first reset, before any frame, drops nothing.
inline void ResetTimer() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (g_lastCounter != 0) control::TimeDropped(now.QuadPart - g_lastCounter);
    g_lastCounter = now.QuadPart;
}

template <typename Game>
struct GameWindow {
    static inline Game* game = nullptr;

    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_DESTROY: PostQuitMessage(0); break;
            case WM_ACTIVATEAPP:
                ResetTimer();
                PauseForFocus(wParam == 1);
                break;
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_NCMBUTTONDOWN:
            case WM_SYSCOMMAND:
            case WM_MOVING:
            case WM_ENTERSIZEMOVE:
            case WM_EXITSIZEMOVE: ResetTimer(); break;
            case WM_KEYDOWN:
                // While paused the game hears no key: Pause or "P" resumes, Esc resumes and abandons
                // the game (so that "PAUSED" never stands over the front end).
                if (g_paused == 1) {
                    if (wParam == VK_PAUSE || wParam == 'P') {
                        TogglePause();
                    } else if (wParam == VK_ESCAPE) {
                        TogglePause();
                        game->OnEscape();
                    }
                    break;
                }
                // Keys the game takes (typed into a name) mean nothing else.
                if (game->OnKeyDown(wParam, (lParam & (LPARAM{1} << 30)) != 0)) break;
                // "P" too, for keyboards without Pause, except while it is a letter for the game.
                if (wParam == VK_PAUSE || (wParam == 'P' && !game->TakesLetters())) {
                    TogglePause();
                } else if (wParam == VK_ESCAPE) {
                    game->OnEscape();
                }
                break;
            default: break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
};

// The loop's steps, so that the platform can run them as its frames come: natively one after the
// other, in the browser once per animation frame.
template <typename Game>
struct FrameLoop {
    static inline Game* game = nullptr;
    static inline HWND window = nullptr;
    static inline LARGE_INTEGER frequency{};
    // g_pauseChanges when the game last drew its picture paused (-1: the last picture was not).
    static inline int64_t pausedPicture = -1;

    // Registers the class, creates and shows the window and sets the game up (a failure is shown and
    // ends the run at the first step). False when there is no window.
    static bool Start(Game& theGame, HINSTANCE instance, int showCommand) {
        static constexpr const char* kName = "Citadelskyguard";
        game = &theGame;
        GameWindow<Game>::game = &theGame;
        pausedPicture = -1;
        RecordStartup(Startup::Ok, 0);

        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &GameWindow<Game>::WndProc;
        wc.cbClsExtra = 0;
        wc.cbWndExtra = 0;
        wc.hInstance = instance;
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = GetStockObject(BLACK_BRUSH);
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = kName;
        RegisterClassA(&wc);

        const bool fullScreen = g_fullScreen == 1;
        window = CreateWindowExA(fullScreen ? WS_EX_TOPMOST : 0, kName, kName,
                                 fullScreen ? (WS_POPUP | WS_VISIBLE) : WS_OVERLAPPEDWINDOW, 0, 0, g_screenWidth + 8,
                                 g_screenHeight + 20, nullptr, nullptr, instance, nullptr);
        if (window == nullptr) {
            RecordStartup(Startup::NoWindow, 0);
            return false;
        }
        ShowWindow(window, showCommand);
        DXI_Initialise(instance, window);
        ShowCursor(FALSE);

        const int32_t initResult = game->Init();
        RecordStartup(initResult == 1 ? Startup::Ok : Startup::SetupFailed, initResult);
        if (initResult != 1) {
            std::strncpy(g_errorText, StartupFailureText(initResult), sizeof g_errorText - 1);
            g_errorText[sizeof g_errorText - 1] = '\0';
            MessageBoxA(nullptr, g_errorText, nullptr, MB_OK);
            PostQuitMessage(0);
        }
        ShowCursor(FALSE);

        QueryPerformanceFrequency(&frequency);
        ResetTimer();
        return true;
    }

    // The start of a message pass.
    static void BeginPass() {
        control::DemoPass();
        control::ObserveFrameEnd();
        platform::BeginInputPass();
        platform::PumpHostEvents();
        platform::TickInput();
        control::CloseAtLimitOrSignal();
    }

    // Handles every waiting message and input event of the coming frame. False once the quit
    // message came.
    static bool HandleMessages() {
        MSG msg{};
        for (;;) {
            if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    control::LoopEnded();
                    return false;
                }
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            } else if (!control::DeliverInput()) {
                return true;
            }
        }
    }

    // Runs one pass and one frame (the order above). False once the quit message came.
    static bool Step() {
        BeginPass();
        if (!HandleMessages()) return false;
        platform::StepFrame();
        control::FrameBegins();
        Draw();
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        // A demo records the measured time; its playback gives the recorded one back.
        const LONGLONG elapsed = control::FrameElapsed(now.QuadPart - g_lastCounter);
        g_lastCounter = now.QuadPart;
        double ms = static_cast<double>(elapsed) / static_cast<double>(frequency.QuadPart) * 1000.0;
        if (ms > 250.0) ms = 250.0;
        if (g_paused == 1) {
            // Paused, a live run waits for the player's next event rather than drawing the same
            // picture again; the wait is part of the next frame's measured time.
            control::WaitWhilePaused();
            ms = 0.0;
        }
        if (game->Update(static_cast<float>(ms)) == Game::kQuit) PostMessageA(window, WM_CLOSE, 0, 0);
        return true;
    }

    // The frame's picture. While paused nothing moves: the picture drawn in this pause stays in the
    // back buffer and is flipped again as it is (shown only where the window lost it).
    static void Draw() {
        const bool kept = g_paused == 1 && pausedPicture == g_pauseChanges && DDIDevice_PictureKept(DDI_GetDevice(0));
        if (kept || !control::FrameSeen()) {
            game->RenderRules();
            if (!kept) pausedPicture = -1;
            return;
        }
        game->Render();
        pausedPicture = g_paused == 1 ? g_pauseChanges : -1;
    }

    // Shuts the game down and shows a start-up failure again, then ends the run.
    static void Finish() {
        game->Shutdown();
        if (g_errorText[0] != '\0') MessageBoxA(nullptr, g_errorText, nullptr, MB_OK);
        RunEnded();
    }
};

// The whole run: Start, then Step as the platform's frames come until the quit message, then
// Finish. Natively it returns when the run has ended; in the browser it returns at once and the
// run goes on between the page's frames (the handler of SetRunEnd marks its end in both).
template <typename Game>
int RunWinMain(Game& game, HINSTANCE instance, int showCommand) {
    using Loop = FrameLoop<Game>;
    if (!Loop::Start(game, instance, showCommand)) {
        RunEnded();
        return 0;
    }
    platform::RunFrames(&Loop::Step, &Loop::Finish);
    return 0;
}

}  // namespace shell

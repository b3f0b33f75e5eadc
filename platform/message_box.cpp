// Message boxes (message_box.h): the host's modal box over the game's window.
#include "platform/message_box.h"

#include <cstdio>
#include <string>

#include "platform/host.h"
#include "platform/internal.h"
#include "platform/settings.h"
#include "platform/termination.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    const std::string body = text != nullptr ? text : "";
    if (platform::CurrentSettings().boxesOnStderr) {
        std::fprintf(stderr, "%s\n", body.c_str());
        std::fflush(stderr);
    }
    if (const auto report = platform::CurrentReports().messageBox) report(body);
    if (!platform::detail::DisplayLive()) return IDOK;
    platform::detail::Host()->ShowMessageBox(platform::detail::GameNativeWindow(), caption != nullptr ? caption : "",
                                             body);
    // A termination signal ended the wait. During the start-up nothing is kept yet: end at once.
    if (const int signal = platform::TerminationSignal(); signal != 0 && !platform::detail::PassBegun())
        platform::detail::EndAtOnce(signal);
    return IDOK;
}

void OutputDebugStringA(LPCSTR text) {
    if (text != nullptr) std::fputs(text, stderr);
}

#pragma once

#include "platform/desktop/DesktopServices.h"

#include <functional>
#include <string>
#include <string_view>

// The three windows' creation steps, in the order start-up runs them: the launcher before the
// message loop, the two hidden windows from it (LateWindows.h). Tests replace one to show what
// happens when a window cannot be created.
struct FormFactories
{
    using Factory = std::function<void(desktop::DesktopServices&)>;
    Factory createLauncher;   // Form1, which then runs its FormCreate
    Factory createGameWindow; // Form2, hidden
    Factory createTipWindow;  // Form3, hidden
};
FormFactories DefaultFormFactories();

// Brings the application up, makes the system's desktop services, creates the windows, runs the
// message loop until the launcher closes, and shows any error that escapes in the error box.
// Returns the exit code: 0, or 1 when started as root without Qt's switch that turns the engine's
// sandbox off (said in one line on standard error, before the engine or any window starts). What
// else the engine's variables call for is said once the application runs. The
// arguments after the program's name are not used. Without a display the process ends before
// any window exists, with one line on standard error and exit status 1.
int RunApplication(int& argc, char** argv, const FormFactories& factories);

// The error box's text for an error of the standard kind: its message, with a full stop
// appended when the message ends in a character above '.'.
std::string ErrorBoxText(std::string_view message);

#pragma once

#include <string>

// Guards the application object's connection to the window system. Qt aborts the process (a
// core dump) when no platform plugin can start, as when there is no display; while a guard
// lives, that ends the process instead with one line on standard error and exit status 1.
// Qt's other messages of that time are held and passed on when the guard goes.
class WindowSystemStart
{
public:
    explicit WindowSystemStart(std::string programName);
    ~WindowSystemStart();

    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

// The line said when no display can be opened; display is the DISPLAY value, empty if unset.
std::string NoDisplayLine(const std::string& programName, const std::string& display);

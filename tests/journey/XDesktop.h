#pragma once

#include "support/ChildProcess.h"

#include <QImage>
#include <QRect>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace journey {

using testkit::ChildProcess;
using testkit::CommandResult;
using testkit::Environment;
using testkit::Run;

// A window on the screen, as the X server reports it: its id, its title and its place in
// root-window coordinates.
struct XWindow
{
    unsigned long id = 0;
    std::string name;
    QRect geometry;
};

// What the journey does and sees on the X display, through the desktop's own tools: xdotool for
// the pointer, the keyboard and the window list, xprop for the root window's properties,
// ImageMagick's import for screenshots.
class XDesktop
{
public:
    explicit XDesktop(Environment environment) : m_environment(std::move(environment)) {}

    // The viewable top-level and embedded windows that the process put on the screen.
    std::vector<XWindow> VisibleWindows(pid_t pid) const;
    // The viewable windows of any process whose title matches the regular expression.
    std::vector<XWindow> VisibleWindowsNamed(const std::string& pattern) const;

    void Click(QPoint at) const;
    void DoubleClick(QPoint at) const;
    void MovePointer(QPoint to) const;
    // The window the window manager has made active; nothing when there is none.
    std::optional<unsigned long> ActiveWindow() const;
    // A key by its X name ("F5", "Return"), sent to whatever has the keyboard focus.
    void Key(const std::string& name) const;

    // A property of the root window as xprop writes its value ("1", "0, 0, 1920, 1052, ...");
    // nothing when it is not set.
    std::optional<std::string> RootProperty(const std::string& property) const;

    // The whole screen, saved as a PNG file by import; a null image when that failed.
    QImage SaveScreenshot(const std::filesystem::path& file) const;

private:
    // The viewable windows that meet xdotool search's conditions.
    std::vector<XWindow> Search(const std::vector<std::string>& conditions) const;

    Environment m_environment;
};

} // namespace journey

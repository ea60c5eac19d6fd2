/*
 * Drives and observes an X display by running command-line tools in the stored environment and
 * parsing what they print. The window queries share Search, which turns one xdotool run into a
 * list of windows; the pointer and key calls start a run and ignore its result. Queries report a
 * failed run as an empty list, an empty optional or a null image.
 */
#include "journey/XDesktop.h"

#include <QString>
#include <map>
#include <sstream>

namespace journey {
namespace {

// An empty line in the middle is kept, so a window without a title still takes up its place among
// the names. The final newline adds no extra line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

std::vector<XWindow> XDesktop::VisibleWindows(pid_t pid) const
{
    // The empty pattern matches any title.
    return Search({"--pid", std::to_string(pid), ""});
}

std::vector<XWindow> XDesktop::VisibleWindowsNamed(const std::string& pattern) const
{
    return Search({"--name", pattern});
}

std::vector<XWindow> XDesktop::Search(const std::vector<std::string>& conditions) const
{
    // One run for the whole list: every window's geometry block, then every window's name, in
    // the same order. Every condition must hold. A window that goes while xdotool walks the tree
    // fails the whole run: the list is then empty for this once, and the caller's wait asks
    // again.
    std::vector<std::string> command{"xdotool", "search", "--all", "--onlyvisible"};
    // The conditions belong to the search and must come before the chained commands, where "%@"
    // stands for all windows found.
    command.insert(command.end(), conditions.begin(), conditions.end());
    command.insert(command.end(), {"getwindowgeometry", "--shell", "%@", "getwindowname", "%@"});
    auto result = Run(command, m_environment);
    std::vector<XWindow> windows;
    if (result.exitCode != 0)
        return windows;
    auto lines = Lines(result.output);
    std::size_t at = 0;
    while (at < lines.size() && lines[at].rfind("WINDOW=", 0) == 0) {
        XWindow window;
        window.id = std::stoul(lines[at].substr(7));
        std::map<std::string, int> values;
        // SCREEN closes a block. Stopping there keeps the first title, which may itself contain an
        // equals sign, from being parsed as a number after the last block.
        for (++at; at < lines.size(); ++at) {
            auto equals = lines[at].find('=');
            auto key = lines[at].substr(0, equals);
            if (equals == std::string::npos || key == "WINDOW")
                break;
            values[key] = std::stoi(lines[at].substr(equals + 1));
            if (key == "SCREEN") {
                ++at;
                break;
            }
        }
        // A key the block did not contain reads as 0.
        window.geometry = QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
        windows.push_back(window);
    }
    // Names are matched to windows by position alone; if the lines run out, the remaining names
    // stay empty.
    for (auto& window : windows) {
        if (at < lines.size())
            window.name = lines[at++];
    }
    return windows;
}

void XDesktop::Click(QPoint at) const
{
    // Moving and clicking in one run leaves no gap between two processes in which the pointer
    // could be moved.
    Run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"},
        m_environment);
}

void XDesktop::DoubleClick(QPoint at) const
{
    // The two clicks come 80 milliseconds apart.
    Run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y()), "click",
         "--repeat", "2", "--delay", "80", "1"},
        m_environment);
}

void XDesktop::MovePointer(QPoint to) const
{
    Run({"xdotool", "mousemove", std::to_string(to.x()), std::to_string(to.y())}, m_environment);
}

std::optional<unsigned long> XDesktop::ActiveWindow() const
{
    auto result = Run({"xdotool", "getactivewindow"}, m_environment);
    if (result.exitCode != 0 || result.output.empty())
        return std::nullopt;
    // stoul stops at the newline that ends the output.
    return std::stoul(result.output);
}

void XDesktop::Key(const std::string& name) const
{
    Run({"xdotool", "key", name}, m_environment);
}

std::optional<std::string> XDesktop::RootProperty(const std::string& property) const
{
    auto result = Run({"xprop", "-root", "-notype", property}, m_environment);
    // With -notype the type is left out, so a property that is set starts with exactly "NAME = ";
    // other output counts as not set.
    auto prefix = property + " = ";
    if (result.exitCode != 0 || result.output.rfind(prefix, 0) != 0)
        return std::nullopt;
    auto value = result.output.substr(prefix.size());
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

QImage XDesktop::SaveScreenshot(const std::filesystem::path& file) const
{
    // The picture is read back from the saved file, so a file Qt cannot load gives a null image
    // too.
    if (Run({"import", "-window", "root", file.string()}, m_environment).exitCode != 0)
        return {};
    return QImage(QString::fromStdString(file.string()));
}

} // namespace journey

#pragma once

#include <optional>
#include <string>
#include <string_view>

// Desktop Entry files: the launcher file a shortcut is written as, and the name a desktop shows
// for one. Plain text logic over UTF-8.
namespace desktop {

struct ShortcutEntry
{
    std::string name;    // the label the desktop shows
    std::string program; // absolute path of the program started, with no arguments
    std::string comment;
    std::string icon; // file path or icon theme name; empty for none
};

// One argument of an Exec value, quoted by the Desktop Entry rules so that it reaches the
// program as exactly this text whatever it holds: double quotes around it, a backslash before
// '"', '`', '$' and '\', and "%%" for '%'. The key file's own string escapes come on top.
std::string QuoteExecArgument(std::string_view argument);

// A complete "Type=Application" entry. A program whose path holds a '%' is started through
// /bin/sh, as GLib cannot start it directly.
std::string DesktopEntryText(const ShortcutEntry& entry);

// The unlocalised Name of the file's "Desktop Entry" group; nothing when there is none or it
// does not read as a string.
std::optional<std::string> DesktopEntryName(std::string_view text);

// The Name of the file's "Desktop Entry" group in the language of a POSIX locale name
// ("zh_CN.UTF-8"), found as the Desktop Entry rules find it: Name[lang_COUNTRY@MODIFIER],
// Name[lang_COUNTRY], Name[lang@MODIFIER], Name[lang], then the unlocalised Name.
std::optional<std::string> LocalizedDesktopEntryName(std::string_view text,
                                                     std::string_view locale);

// Whether the file can be a launcher at all: a "Desktop Entry" group with a Name, a Type and
// what that type starts (a non-empty Exec for an application, URL for a link). An empty file, one
// cut short by a crash while it was written, or any other text is not.
bool IsUsableDesktopEntry(std::string_view text);

} // namespace desktop

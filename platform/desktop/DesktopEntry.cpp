/*
 * Writes launcher files and reads names and usability back from them. Writing goes through two
 * layers: ExecValue and QuoteExecArgument build the command line, then EscapeString makes it a key
 * file string, and AppendEntry adds the line. The reading functions parse the text with
 * ParseKeyFile and look only at the "Desktop Entry" group. No state is kept between calls.
 */
#include "platform/desktop/DesktopEntry.h"

#include "platform/desktop/KeyFile.h"

#include <algorithm>
#include <vector>

namespace desktop {
namespace {

constexpr std::string_view kGroup = "Desktop Entry";

// The value must already be escaped: a raw line break in it would begin a new line of the file.
void AppendEntry(std::string& out, std::string_view key, std::string_view value)
{
    out.append(key).append("=").append(value).append("\n");
}

// GLib (2.74 at least) looks for the program an Exec value names before it reads "%%" as '%',
// and so refuses an entry whose program path holds a '%'. Such a program is started through the
// shell, which is handed the path as its $0 and runs exactly that.
std::string ExecValue(std::string_view program)
{
    auto quoted = QuoteExecArgument(program);
    if (program.find('%') == std::string_view::npos)
        return quoted;
    // For "/opt/50%/run" this gives /bin/sh -c "exec \"\$0\"" "/opt/50%%/run". The exec replaces
    // the shell with the program, so no shell stays behind.
    return "/bin/sh -c " + QuoteExecArgument("exec \"$0\"") + " " + quoted;
}

} // namespace

std::string QuoteExecArgument(std::string_view argument)
{
    std::string out = "\"";
    for (char c : argument) {
        // For example a$b% becomes "a\$b%%", the outer quotes included.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
        if (c == '%')
            out += '%';
    }
    out += '"';
    return out;
}

std::string DesktopEntryText(const ShortcutEntry& entry)
{
    std::string out = "[" + std::string(kGroup) + "]\n";
    AppendEntry(out, "Type", "Application");
    AppendEntry(out, "Name", EscapeString(entry.name));
    if (!entry.comment.empty())
        AppendEntry(out, "Comment", EscapeString(entry.comment));
    // Quoted first and escaped second, because a reader undoes the string escapes before it splits
    // the command line.
    AppendEntry(out, "Exec", EscapeString(ExecValue(entry.program)));
    if (!entry.icon.empty())
        AppendEntry(out, "Icon", EscapeString(entry.icon));
    return out;
}

std::optional<std::string> DesktopEntryName(std::string_view text)
{
    // Without a locale only the plain Name is a candidate.
    return LocalizedDesktopEntryName(text, "");
}

std::optional<std::string> LocalizedDesktopEntryName(std::string_view text, std::string_view locale)
{
    auto groups = ParseKeyFile(text);
    const auto* group = FindGroup(groups, kGroup);
    if (!group)
        return std::nullopt;
    const auto at = locale.find('@');
    const auto modifier = at == std::string_view::npos ? std::string_view() : locale.substr(at);
    // "sr_RS.UTF-8@latin" splits into the modifier "@latin", the base "sr_RS" and the lang "sr".
    // The keys tried are then Name[sr_RS@latin], Name[sr_RS], Name[sr@latin], Name[sr] and Name.
    const auto base = locale.substr(0, std::min(locale.find('.'), at));
    const auto lang = base.substr(0, base.find('_'));
    std::vector<std::string> keys;
    if (!modifier.empty() && lang.size() < base.size())
        keys.push_back("Name[" + std::string(base) + std::string(modifier) + "]");
    if (lang.size() < base.size())
        keys.push_back("Name[" + std::string(base) + "]");
    if (!modifier.empty())
        keys.push_back("Name[" + std::string(lang) + std::string(modifier) + "]");
    if (!lang.empty() && lang != "C" && lang != "POSIX")
        keys.push_back("Name[" + std::string(lang) + "]");
    keys.push_back("Name");
    // The first key present decides; later ones are not tried, even if its value does not
    // unescape.
    for (const auto& key : keys)
        if (const auto* value = group->Find(key))
            return UnescapeString(*value);
    return std::nullopt;
}

bool IsUsableDesktopEntry(std::string_view text)
{
    auto groups = ParseKeyFile(text);
    const auto* group = FindGroup(groups, kGroup);
    if (!group || !group->Find("Name"))
        return false;
    const auto* type = group->Find("Type");
    if (!type)
        return false;
    auto filled = [group](std::string_view key) {
        const auto* value = group->Find(key);
        return value && !value->empty();
    };
    if (*type == "Application")
        return filled("Exec");
    if (*type == "Link")
        return filled("URL");
    // Any other type passes with just its Name and Type.
    return true;
}

} // namespace desktop

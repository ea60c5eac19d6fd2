/*
 * Gathers desktop icons, each a label and a position, from what the different desktops store about
 * them. Each source turns a DesktopLayout into icons in its Icons method: it reads its settings
 * afresh, has a parser turn them into keys and positions, and labels files through IconLabel. A
 * source that finds nothing to read gives an empty list rather than an error. StandardIconSources
 * sets up the usual sources and CollectIcons joins their results in that order.
 * PlasmaFirstRunSource is not among them; it works out places from the folder's content instead of
 * reading stored ones.
 */
#include "platform/desktop/DesktopIconSources.h"

#include "platform/codepage/Utf8.h"
#include "platform/desktop/BoundedFile.h"
#include "platform/desktop/DesktopEntry.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/PlasmaFirstRun.h"

#include <algorithm>
#include <iterator>

namespace desktop {
namespace fs = std::filesystem;
namespace {

bool Exists(const fs::path& path)
{
    std::error_code error;
    // The link itself is looked at, not its target, so a link whose target is gone still counts as
    // a file on the desktop.
    return fs::exists(fs::symlink_status(path, error));
}

// The entries of a folder; none when it cannot be read.
std::vector<fs::path> ListFolder(const fs::path& folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    // The error_code forms keep an unreadable folder from throwing. If a later step fails, the
    // entries read so far are returned.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    return entries;
}

// A name that stands for a file directly inside a folder.
bool IsPlainFileName(const std::string& name)
{
    // These names come from settings files and get joined to the desktop folder; a '/' or ".."
    // would lead out of it.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Setting this bit turns 'A' to 'F' into lower case. It has to follow the digit test, or the
    // control character 0x10 would become '0' and pass as a digit.
    c = static_cast<char>(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A URL's path with its %xx escapes undone; nothing when an escape is broken.
std::optional<std::string> PercentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A '%' with fewer than two characters after it gets -1 here, which also keeps the next
        // line from reading past the end.
        const int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(text[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The name of the file in the desktop folder that a folder-view URL stands for.
std::optional<std::string> DesktopFileOfUrl(std::string_view url, const fs::path& desktop)
{
    constexpr std::string_view desktopScheme = "desktop:/", fileScheme = "file://";
    std::optional<std::string> path;
    if (url.starts_with(desktopScheme)) {
        path = PercentDecoded(url.substr(desktopScheme.size()));
    } else if (url.starts_with(fileScheme)) {
        auto full = PercentDecoded(url.substr(fileScheme.size()));
        auto folder = desktop.string() + '/';
        if (full && full->starts_with(folder))
            path = full->substr(folder.size());
    }
    // Checked after decoding, so a slash written as %2F is refused too.
    if (!path || !IsPlainFileName(*path))
        return std::nullopt;
    return path;
}

} // namespace

std::u16string IconLabel(const fs::path& file)
{
    auto name = file.filename().string();
    // A launcher that can't be read or has no usable Name is labelled like any other file, by its
    // file name with the extension.
    if (name.ends_with(".desktop"))
        if (auto text = ReadRegularFile(file))
            if (auto entryName = DesktopEntryName(*text))
                return codepage::FromUtf8(*entryName);
    return codepage::FromUtf8(name);
}

GioMetadataSource::GioMetadataSource(GioMetadataReader read) : m_read(std::move(read)) {}

std::vector<DesktopIcon> GioMetadataSource::Icons(const DesktopLayout& layout) const
{
    auto files = m_read();
    std::erase_if(files, [](const GioFileInfo& f) {
        return fs::path(f.path).filename().string().starts_with('.');
    });
    // Puts the icons in file name order, whatever order the reader returned.
    std::sort(files.begin(), files.end(), [](const GioFileInfo& a, const GioFileInfo& b) {
        return fs::path(a.path).filename() < fs::path(b.path).filename();
    });
    std::vector<DesktopIcon> icons;
    for (const auto& file : files)
        if (auto p = GioIconPosition(file, layout.screens))
            icons.push_back({IconLabel(file.path), p->first, p->second});
    return icons;
}

XfdesktopSource::XfdesktopSource(fs::path configHome) : m_config(std::move(configHome)) {}

std::vector<DesktopIcon> XfdesktopSource::Icons(const DesktopLayout& layout) const
{
    auto grid = DefaultXfdesktopGrid(layout.workArea);
    // The file's name depends on the grid, so only positions saved for the present work area's
    // grid are found. The same grid then turns them into pixels.
    auto text = ReadRegularFile(m_config / "xfce4" / "desktop" / XfdesktopPositionFileName(grid));
    if (!text)
        return {};
    std::vector<DesktopIcon> icons;
    for (const auto& item : ParseXfdesktopIcons(*text, grid, layout.screens)) {
        // A key with a leading '/' is a path and counts only while that file exists. Other keys
        // can't be checked against the disk and are taken as they are.
        if (!item.key.starts_with('/')) {
            icons.push_back({codepage::FromUtf8(item.key), item.x, item.y}); // named by its label
        } else if (Exists(item.key)) {
            icons.push_back({IconLabel(item.key), item.x, item.y});
        }
    }
    return icons;
}

PcmanfmSource::PcmanfmSource(Flavour flavour, fs::path desktopDirectory, fs::path configHome)
    : m_flavour(flavour), m_desktop(std::move(desktopDirectory)), m_config(std::move(configHome))
{
}

std::vector<DesktopIcon> PcmanfmSource::Icons(const DesktopLayout& layout) const
{
    struct Profile
    {
        fs::file_time_type changed;
        fs::path folder;
    };
    // There is one file per monitor, counted from 0: "desktop-items-0.conf",
    // "desktop-items-1.conf".
    auto fileFor = [](const fs::path& folder, std::size_t monitor) {
        return folder / ("desktop-items-" + std::to_string(monitor) + ".conf");
    };

    std::vector<Profile> profiles;
    std::error_code error;
    auto base = m_config / (m_flavour == Flavour::Gtk ? "pcmanfm" : "pcmanfm-qt");
    for (const auto& folder : ListFolder(base)) {
        std::optional<fs::file_time_type> changed;
        // A profile is as recent as its newest monitor file. A folder with none of these files is
        // no profile and is left out.
        for (std::size_t m = 0; m < layout.screens.size(); ++m) {
            auto time = fs::last_write_time(fileFor(folder, m), error);
            if (!error && (!changed || time > *changed))
                changed = time;
        }
        if (changed)
            profiles.push_back({*changed, folder});
    }
    // Most recently written first; the path settles equal times, so the order is the same on every
    // run.
    std::sort(profiles.begin(), profiles.end(), [](const Profile& a, const Profile& b) {
        return a.changed != b.changed ? a.changed > b.changed : a.folder < b.folder;
    });

    std::vector<DesktopIcon> icons;
    // Every profile contributes and repeats are not removed: a file placed in two profiles yields
    // two icons, the one from the more recent profile first.
    for (const auto& profile : profiles) {
        for (std::size_t m = 0; m < layout.screens.size(); ++m) {
            auto text = ReadRegularFile(fileFor(profile.folder, m));
            if (!text)
                continue;
            auto items = m_flavour == Flavour::Gtk ? ParsePcmanfmItems(*text, layout.screens, m)
                                                   : ParsePcmanfmQtItems(*text, layout.screens, m);
            // The name is checked before the join because an absolute key would replace m_desktop
            // altogether.
            for (const auto& item : items)
                if (IsPlainFileName(item.key) && Exists(m_desktop / item.key))
                    icons.push_back({IconLabel(m_desktop / item.key), item.x, item.y});
        }
    }
    return icons;
}

PlasmaFolderSource::PlasmaFolderSource(fs::path desktopDirectory, fs::path configHome)
    : m_desktop(std::move(desktopDirectory)), m_config(std::move(configHome))
{
}

std::vector<DesktopIcon> PlasmaFolderSource::Icons(const DesktopLayout& layout) const
{
    // Must come before front() below, which is undefined on an empty list.
    if (layout.screens.empty())
        return {};
    auto text = ReadRegularFile(m_config / "plasma-org.kde.plasma.desktop-appletsrc");
    if (!text)
        return {};
    const PlasmaFolderGrid grid{layout.screens.front(), layout.workArea, layout.lineHeight};
    std::vector<DesktopIcon> icons;
    // Entries whose URL names no file directly in the desktop folder, or one that has since gone,
    // are dropped.
    for (const auto& item : ParsePlasmaFolderPositions(*text, grid, layout.screens))
        if (auto name = DesktopFileOfUrl(item.key, m_desktop); name && Exists(m_desktop / *name))
            icons.push_back({IconLabel(m_desktop / *name), item.x, item.y});
    return icons;
}

// The two locales have separate uses: collationLocale goes into the sorting, messagesLocale picks
// the language of launcher names that are sorted.
PlasmaFirstRunSource::PlasmaFirstRunSource(fs::path desktopDirectory, fs::path configHome,
                                           std::string collationLocale, std::string messagesLocale)
    : m_desktop(std::move(desktopDirectory)), m_config(std::move(configHome)),
      m_collation(std::move(collationLocale)), m_messages(std::move(messagesLocale))
{
}

std::vector<DesktopIcon> PlasmaFirstRunSource::Icons(const DesktopLayout& layout) const
{
    if (layout.screens.empty() || !(layout.lineHeight > 0))
        return {};
    auto text = ReadRegularFile(m_config / "plasma-org.kde.plasma.desktop-appletsrc");
    // Each step needs the one before: without the file there are no settings, without settings no
    // cell, and without a cell no icons.
    auto settings = text ? PlasmaSelfArrangedLayout(*text, layout.screens.front()) : std::nullopt;
    auto cell = settings ? PlasmaGridCell(*settings, static_cast<std::int32_t>(layout.lineHeight),
                                          layout.workArea)
                         : std::nullopt;
    if (!cell)
        return {};
    std::vector<PlasmaFolderEntry> entries;
    std::error_code error;
    for (fs::directory_iterator it(m_desktop, error), end; !error && it != end;
         it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.starts_with('.'))
            continue;
        // Exactly kPlasmaFirstRunEntries visible entries are still placed; one more and the source
        // gives nothing. Hidden files are skipped above and don't count.
        if (entries.size() == kPlasmaFirstRunEntries)
            return {};
        // This name serves the sorting only. It is the localised one, while the label returned
        // below comes from IconLabel, which reads the plain Name.
        std::string shown = name;
        if (name.ends_with(".desktop"))
            if (auto entryText = ReadRegularFile(it->path()))
                if (auto entryName = LocalizedDesktopEntryName(*entryText, m_messages))
                    shown = *entryName;
        // Kept apart from error, so that an entry whose kind can't be told counts as a plain file
        // and does not end the listing.
        std::error_code kind;
        entries.push_back({name, shown, fs::is_directory(it->path(), kind)});
    }
    // A listing that broke off is dropped whole, unlike in ListFolder: the entries are sorted and
    // placed together, so missing ones could shift the rest.
    if (error)
        return {};
    std::vector<DesktopIcon> icons;
    for (const auto& item :
         PlacePlasmaEntries(SortAsPlasmaDoes(std::move(entries), *settings, m_collation), *cell,
                            layout.workArea, layout.screens))
        icons.push_back({IconLabel(m_desktop / item.key), item.x, item.y});
    return icons;
}

// The order here is the order of the icons in CollectIcons.
std::vector<std::unique_ptr<DesktopIconSource>>
StandardIconSources(const fs::path& desktopDirectory, const fs::path& configHome,
                    GioMetadataReader readGio)
{
    std::vector<std::unique_ptr<DesktopIconSource>> sources;
    sources.push_back(std::make_unique<GioMetadataSource>(std::move(readGio)));
    sources.push_back(std::make_unique<XfdesktopSource>(configHome));
    sources.push_back(
        std::make_unique<PcmanfmSource>(PcmanfmSource::Flavour::Gtk, desktopDirectory, configHome));
    sources.push_back(
        std::make_unique<PcmanfmSource>(PcmanfmSource::Flavour::Qt, desktopDirectory, configHome));
    sources.push_back(std::make_unique<PlasmaFolderSource>(desktopDirectory, configHome));
    return sources;
}

// Only strings the lists together: an icon reported by two sources appears twice, the earlier
// source's first.
std::vector<DesktopIcon>
CollectIcons(const std::vector<std::unique_ptr<DesktopIconSource>>& sources,
             const DesktopLayout& layout)
{
    std::vector<DesktopIcon> icons;
    for (const auto& source : sources) {
        auto more = source->Icons(layout);
        icons.insert(icons.end(), std::make_move_iterator(more.begin()),
                     std::make_move_iterator(more.end()));
    }
    return icons;
}

} // namespace desktop

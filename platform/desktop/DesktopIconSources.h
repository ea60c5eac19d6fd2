#pragma once

#include "platform/desktop/DesktopTypes.h"
#include "platform/desktop/IconPositions.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where the desktop's icons are, as the desktop icon managers of Linux desktops record it. Each
// source reads one manager's records; the icons are reported with the label the desktop shows:
// a Desktop Entry's unlocalised Name, any other file's name.
namespace desktop {

// What the sources need to know of the screens: every monitor (screens[n] is monitor n) and the
// work area, the part of the screen that panels leave free.
struct DesktopLayout
{
    std::vector<ScreenRect> screens;
    ScreenRect workArea;
    // The height of a line of the desktop's label font, in pixels; 0 when it is not known.
    double lineHeight = 0;
};

class DesktopIconSource
{
public:
    virtual ~DesktopIconSource() = default;
    // The icons this manager has a position for, in its own order.
    virtual std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const = 0;
};

// The label of the desktop icon for this file.
std::u16string IconLabel(const std::filesystem::path& file);

// The icon-position metadata GIO keeps for the desktop folder's files, as much of it as could be
// read in time: each file's path and attributes.
using GioMetadataReader = std::function<std::vector<GioFileInfo>()>;

// The position metadata GIO keeps for each file of the desktop folder (Nautilus, Nemo, Caja),
// the files in name order; hidden files are left out.
class GioMetadataSource : public DesktopIconSource
{
public:
    explicit GioMetadataSource(GioMetadataReader read);
    std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const override;

private:
    GioMetadataReader m_read;
};

// xfdesktop's xfce4/desktop/icons.screen0-<w>x<h>.rc for the current work area.
class XfdesktopSource : public DesktopIconSource
{
public:
    explicit XfdesktopSource(std::filesystem::path configHome);
    std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const override;

private:
    std::filesystem::path m_config;
};

// PCManFM's pcmanfm/<profile>/desktop-items-<monitor>.conf or PCManFM-Qt's
// pcmanfm-qt/<profile>/desktop-items-<monitor>.conf. Which profile the running desktop uses is
// not known, so every profile is read, the one whose files changed last first; an item must
// still be in the desktop folder.
class PcmanfmSource : public DesktopIconSource
{
public:
    enum class Flavour
    {
        Gtk,
        Qt,
    };
    PcmanfmSource(Flavour flavour, std::filesystem::path desktopDirectory,
                  std::filesystem::path configHome);
    std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const override;

private:
    Flavour m_flavour;
    std::filesystem::path m_desktop;
    std::filesystem::path m_config;
};

// Plasma's folder view on the desktop: plasma-org.kde.plasma.desktop-appletsrc, over screen 0
// and the work area. Its items are URLs; those of files directly in the desktop folder
// ("desktop:/<name>" or the file's own URL) that are still there count.
class PlasmaFolderSource : public DesktopIconSource
{
public:
    PlasmaFolderSource(std::filesystem::path desktopDirectory, std::filesystem::path configHome);
    std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const override;

private:
    std::filesystem::path m_desktop;
    std::filesystem::path m_config;
};

// Plasma's own arrangement of the desktop folder, for as long as Plasma has stored no positions
// (PlasmaSelfArrangedLayout): every entry where Plasma lays it out by itself over the work area,
// sorted with the collation locale, .desktop files by their Name in the messages locale. Needs
// the layout's line height; a folder of more than kPlasmaFirstRunEntries entries is not
// predicted.
class PlasmaFirstRunSource : public DesktopIconSource
{
public:
    PlasmaFirstRunSource(std::filesystem::path desktopDirectory, std::filesystem::path configHome,
                         std::string collationLocale, std::string messagesLocale);
    std::vector<DesktopIcon> Icons(const DesktopLayout& layout) const override;

private:
    std::filesystem::path m_desktop;
    std::filesystem::path m_config;
    std::string m_collation;
    std::string m_messages;
};

inline constexpr std::size_t kPlasmaFirstRunEntries = 1024;

// The sources in the order they are asked: GIO metadata, xfdesktop, PCManFM, PCManFM-Qt,
// Plasma's folder view.
std::vector<std::unique_ptr<DesktopIconSource>>
StandardIconSources(const std::filesystem::path& desktopDirectory,
                    const std::filesystem::path& configHome, GioMetadataReader readGio);

// Every source's icons, one source after the other.
std::vector<DesktopIcon>
CollectIcons(const std::vector<std::unique_ptr<DesktopIconSource>>& sources,
             const DesktopLayout& layout);

} // namespace desktop

#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Readers for the files in which desktop icon managers keep the positions of the icons a user
// has placed. Each gives the items in file order with their upper-left corner in screen pixels,
// and leaves out every item whose position is missing, malformed or not on one of the current
// screens (screens[n] is monitor n). Plain text logic.
namespace desktop {

struct PlacedItem
{
    std::string key; // what the file names the item by: a file name, a path or a label
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const PlacedItem&) const = default;
};

// PCManFM's desktop-items-<monitor>.conf: one group per item named by its file name, with x=
// and y= relative to that monitor.
std::vector<PlacedItem> ParsePcmanfmItems(std::string_view text,
                                          const std::vector<ScreenRect>& screens,
                                          std::size_t monitor);

// PCManFM-Qt's desktop-items-<monitor>.conf, written by QSettings: group names in its key
// escaping ("%20" for a space, "%U6E38" for a character beyond Latin-1), and pos=@Point(x y)
// relative to that monitor.
std::vector<PlacedItem> ParsePcmanfmQtItems(std::string_view text,
                                            const std::vector<ScreenRect>& screens,
                                            std::size_t monitor);

// QSettings' escaping of a key or group name undone, as UTF-8.
std::string UnescapeSettingsKey(std::string_view key);

// xfdesktop (4.12 to 4.18) keeps grid cells, not pixels. Its grid fills the work area less a
// margin of 8 pixels on each side, in square cells of cellSize pixels spread evenly over it.
struct XfdesktopGrid
{
    ScreenRect area;
    double cellSize = 0;
};

// The grid of an xfdesktop left at its defaults (48-pixel icons, labels 1.9 icons wide, cell
// padding 6) over this work area.
XfdesktopGrid DefaultXfdesktopGrid(const ScreenRect& workArea);

// The name of the file that holds the positions for this grid: "icons.screen0-<w>x<h>.rc".
std::string XfdesktopPositionFileName(const XfdesktopGrid& grid);

// icons.screen0-<w>x<h>.rc: one group per icon, named by the file's path or by the icon's
// label, with row= and col= of its cell. The position is the cell's upper-left corner.
std::vector<PlacedItem> ParseXfdesktopIcons(std::string_view text, const XfdesktopGrid& grid,
                                            const std::vector<ScreenRect>& screens);

// Plasma 5's folder view on the desktop keeps grid cells too, in the "positions" entry of its
// containment's [General] group in plasma-org.kde.plasma.desktop-appletsrc: a JSON object that
// maps a screen resolution "<w>x<h>" to a list of strings, the grid's header (how many rows are
// in use, how many cells a row holds) followed by three strings per item (its URL, its row, its
// column). The grid fills the screen's available area from its upper-left corner: a row's cells
// share its width evenly (whole pixels), and the rows are as many items' natural heights as fit,
// the rest of the height shared out among them.
struct PlasmaFolderGrid
{
    ScreenRect screen;     // the containment's screen, whose resolution keys the positions
    ScreenRect area;       // that screen less its panels
    double lineHeight = 0; // the height of a line of the desktop's font, in pixels
};

// The containment's positions for the grid's screen resolution, each item at the place the
// placement expects of it: 50 pixels left of its cell's middle, at the cell's top. Only the
// desktop's folder-view containment on screen 0, laid out in rows from the left (Plasma's
// default arrangement and alignment), is read; nothing for any other.
std::vector<PlacedItem> ParsePlasmaFolderPositions(std::string_view appletsText,
                                                   const PlasmaFolderGrid& grid,
                                                   const std::vector<ScreenRect>& screens);

// The settings of the desktop's folder-view containment that its own arrangement depends on.
struct PlasmaFolderLayout
{
    std::int32_t iconSize = 64; // pixels
    std::int32_t textLines = 2;
    std::int32_t labelWidth = 1; // 0 narrow, 1 medium, 2 wide
    bool foldersFirst = true;

    bool operator==(const PlasmaFolderLayout&) const = default;
};

// The containment's layout when Plasma still arranges the desktop by itself: its folder-view
// containment on screen 0 is there, has no positions stored for the screen's resolution and is
// left at the default arrangement (rows from the left), alignment and sorting (by name,
// ascending). Nothing otherwise, or when a setting is out of its range.
std::optional<PlasmaFolderLayout> PlasmaSelfArrangedLayout(std::string_view appletsText,
                                                           const ScreenRect& screen);

// A file's metadata as GIO keeps it: the file's path and its attributes, each named as GIO names
// it ("metadata::caja-icon-position") with its value as text.
struct GioFileInfo
{
    std::string path;
    std::vector<std::pair<std::string, std::string>> attributes;

    bool operator==(const GioFileInfo&) const = default;
};

// The position a GIO-based desktop stored for the file, tried in this order: Nautilus's
// metadata::nautilus-icon-position, Nemo's metadata::nemo-icon-position on the monitor in
// metadata::monitor, Caja's metadata::caja-icon-position, each "x,y". Nothing when none of them
// gives a position on a current screen.
std::optional<std::pair<std::int32_t, std::int32_t>>
GioIconPosition(const GioFileInfo& info, const std::vector<ScreenRect>& screens);

} // namespace desktop

#pragma once

#include "platform/desktop/DesktopTypes.h"
#include "platform/desktop/IconPositions.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where Plasma 5's folder view on the desktop shows its items before anything was dragged: it
// stores no positions then, and lays the desktop folder out by itself, the items sorted by their
// displayed name (folders first) with the session's collation and filled into rows from the
// upper-left corner of the work area, left to right. Plain logic.
namespace desktop {

// A grid cell of the folder view, in pixels.
struct PlasmaCell
{
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PlasmaCell&) const = default;
};

// The folder view's cell over this work area, for a desktop font whose line is lineHeight pixels
// tall: the natural cell (the icon and its spacings, as wide as the label width asks at least;
// the icon, its lines of text and its spacings tall), each side grown by an even share of what
// whole cells leave free of the area. Nothing when no cell fits.
std::optional<PlasmaCell> PlasmaGridCell(const PlasmaFolderLayout& layout, std::int32_t lineHeight,
                                         const ScreenRect& area);

// One entry of the desktop folder as the folder view shows it.
struct PlasmaFolderEntry
{
    std::string key;         // what the caller knows the entry by
    std::string displayName; // its label: a Desktop Entry's Name in the session's language, or
                             // the file's name
    bool folder = false;

    bool operator==(const PlasmaFolderEntry&) const = default;
};

// The entries in the folder view's order: folders first where the layout asks for it, then by
// displayed name under the collation of the locale (a POSIX name such as "zh_CN.UTF-8"; "C",
// "POSIX" or "" compare UTF-16 code units, as Plasma does there). Equal names keep their order.
std::vector<PlasmaFolderEntry> SortAsPlasmaDoes(std::vector<PlasmaFolderEntry> entries,
                                                const PlasmaFolderLayout& layout,
                                                std::string_view collationLocale);

// The entry known by key in the cell at (column, row) of a grid of width x height cells from the
// area's upper-left corner, at the place the placement expects of an icon (kIconAnchorOffset left
// of the cell's middle, at its top); nothing when that place is on no screen.
std::optional<PlacedItem> PlasmaCellItem(std::string key, const ScreenRect& area,
                                         std::int64_t column, std::int64_t row, std::int32_t width,
                                         std::int32_t height,
                                         const std::vector<ScreenRect>& screens);

// Each sorted entry at the place the placement expects of an icon (50 pixels left of its cell's
// middle, at the cell's top), keyed by the entry's key: the n-th in row n / columns, column
// n % columns of the grid over the work area. Entries beyond the rows that fit, or whose place is
// on no screen, are left out.
std::vector<PlacedItem> PlacePlasmaEntries(const std::vector<PlasmaFolderEntry>& sorted,
                                           const PlasmaCell& cell, const ScreenRect& area,
                                           const std::vector<ScreenRect>& screens);

// The session's locale for one category (collation, messages) from its environment: LC_ALL, the
// category's own variable (LC_COLLATE, LC_MESSAGES), LANG, the first one set and not empty; ""
// when none is.
std::string SessionLocale(const char* lcAll, const char* category, const char* lang);

// Whether XDG_CURRENT_DESKTOP, a colon-separated list, names Plasma ("KDE").
bool IsPlasmaSession(std::string_view currentDesktop);

} // namespace desktop

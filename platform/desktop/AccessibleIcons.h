#pragma once

#include "platform/desktop/DesktopTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's icons as the icon manager itself shows them to assistive technologies (AT-SPI):
// its accessible tree names each icon by its label and gives its extents on the screen, also for
// an icon it placed itself and never stored. The walk and its decisions are plain logic; the
// tree is read through AccessibleTree, which the platform provides over D-Bus.
namespace desktop {

// The AT-SPI roles the walk tells apart (AtspiRole).
enum class AccessibleRole : std::uint32_t
{
    Canvas = 6,
    Icon = 26,
    ListItem = 32,
    Menu = 33,
    MenuBar = 34,
    PopupMenu = 41,
    Unknown = 67,
};

// One accessible: the D-Bus name of the application that holds it and its object path.
struct AccessibleRef
{
    std::string service;
    std::string path;

    bool operator==(const AccessibleRef&) const = default;
};

// What the walk asks of the accessibility tree. Every question may fail (nothing); Expired()
// becomes true once the time given to the whole search is spent, and stays true.
class AccessibleTree
{
public:
    virtual ~AccessibleTree() = default;
    virtual std::vector<AccessibleRef> Applications() = 0;
    virtual std::optional<std::u16string> Name(const AccessibleRef& accessible) = 0;
    virtual std::optional<std::uint32_t> Role(const AccessibleRef& accessible) = 0;
    virtual std::optional<std::vector<AccessibleRef>> Children(const AccessibleRef& accessible) = 0;
    // In screen coordinates.
    virtual std::optional<ScreenRect> Extents(const AccessibleRef& accessible) = 0;
    virtual bool Expired() const = 0;
};

// Whether an application of this name draws desktop icons.
bool IsIconManager(std::u16string_view applicationName);

// Whether the walk looks into an accessible's children: menus hold no icons.
bool WalkInto(std::uint32_t role);

// Whether an accessible of this role and name may be a desktop icon: an icon, a list item, a
// canvas (Plasma's folder view gives its items that role, and their grid cells as extents) or an
// accessible of unknown role, with a label.
bool MayBeIcon(std::uint32_t role, std::u16string_view name);

// The upper-left corner the placement expects of an icon item, from the accessible's extents:
// the bubble points 50 pixels right of and below it, so the corner is put 50 pixels left of
// the middle of the extents, at their top; the icon managers' extents are as wide as the label
// or the grid cell, both centred on the picture. Nothing for extents that are empty or whose
// top middle lies on no screen (an icon that is not shown).
std::optional<DesktopIcon> IconFromExtents(std::u16string label, const ScreenRect& extents,
                                           const std::vector<ScreenRect>& screens);

// The icons of every icon manager in the tree, each manager's in the order of its tree. At most
// mostVisited accessibles are looked at; the walk stops, keeping what it found, once the tree
// has expired.
std::vector<DesktopIcon> FindAccessibleIcons(AccessibleTree& tree,
                                             const std::vector<ScreenRect>& screens,
                                             std::size_t mostVisited = 2000);

// The socket of a D-Bus server address: the first "unix:path=" or "unix:abstract=" entry, its
// escapes undone, an abstract name with a leading NUL. Nothing when there is none.
std::optional<std::string> UnixSocketOfBusAddress(std::string_view address);

} // namespace desktop

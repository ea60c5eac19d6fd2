/*
 * Finds the desktop icons in an accessibility tree and picks the Unix socket out of a D-Bus
 * address. FindAccessibleIcons drives the tree: it keeps the applications IsIconManager accepts,
 * walks each one's accessibles, and passes role, name and extents through WalkInto, MayBeIcon and
 * IconFromExtents, which need no tree themselves. A question the tree can't answer costs only that
 * accessible and what lies below it. UnixSocketOfBusAddress stands apart from the walk and shares
 * no state with it.
 */
#include "platform/desktop/AccessibleIcons.h"

#include <algorithm>
#include <array>

namespace desktop {
namespace {

bool Is(std::uint32_t role, AccessibleRole expected)
{
    return role == static_cast<std::uint32_t>(expected);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A value of a D-Bus address with its %xx escapes undone; nothing when an escape is broken.
std::optional<std::string> UnescapeAddressValue(std::string_view value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out.push_back(value[i]);
            continue;
        }
        // Both digits must be there before they are read: "%2" at the end is refused, "%2F" gives
        // 2 * 16 + 15 = 47, a '/'.
        if (i + 2 >= value.size())
            return std::nullopt;
        const int high = HexDigit(value[i + 1]), low = HexDigit(value[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

} // namespace

bool IsIconManager(std::u16string_view applicationName)
{
    static constexpr std::array<std::u16string_view, 7> kManagers = {
        u"caja",         u"pcmanfm",   u"pcmanfm-qt", u"plasmashell",
        u"nemo-desktop", u"xfdesktop", u"nautilus"};
    // The whole name must match, case included: "Caja" is not found.
    return std::find(kManagers.begin(), kManagers.end(), applicationName) != kManagers.end();
}

bool WalkInto(std::uint32_t role)
{
    return !Is(role, AccessibleRole::Menu) && !Is(role, AccessibleRole::MenuBar) &&
           !Is(role, AccessibleRole::PopupMenu);
}

bool MayBeIcon(std::uint32_t role, std::u16string_view name)
{
    return !name.empty() && (Is(role, AccessibleRole::Icon) || Is(role, AccessibleRole::ListItem) ||
                             Is(role, AccessibleRole::Canvas) || Is(role, AccessibleRole::Unknown));
}

std::optional<DesktopIcon> IconFromExtents(std::u16string label, const ScreenRect& extents,
                                           const std::vector<ScreenRect>& screens)
{
    if (extents.width <= 0 || extents.height <= 0)
        return std::nullopt;
    // Summed in 64 bits, since extents near the 32-bit limit could overflow. With x = 100 and
    // width = 81 the middle is 100 + 40 = 140, and the corner 50 to its left is 90.
    const std::int64_t middle = std::int64_t{extents.x} + extents.width / 2;
    const bool shown = std::any_of(screens.begin(), screens.end(), [&](const ScreenRect& s) {
        return s.Contains(middle, extents.y);
    });
    if (!shown)
        return std::nullopt;
    // On a screen, so both fit in 32 bits.
    return DesktopIcon{std::move(label), static_cast<std::int32_t>(middle - kIconAnchorOffset),
                       extents.y};
}

std::vector<DesktopIcon> FindAccessibleIcons(AccessibleTree& tree,
                                             const std::vector<ScreenRect>& screens,
                                             std::size_t mostVisited)
{
    std::vector<DesktopIcon> icons;
    // Counted across all managers, so mostVisited bounds the whole search. Accessibles already
    // seen are not remembered; this count and the expiry are what end a walk through a tree that
    // refers back to itself.
    std::size_t visited = 0;
    for (const auto& application : tree.Applications()) {
        if (tree.Expired())
            break;
        const auto name = tree.Name(application);
        if (!name || !IsIconManager(*name))
            continue;
        // Depth first, children in their order: the stack holds them last one first.
        std::vector<AccessibleRef> pending = {application};
        while (!pending.empty() && visited < mostVisited && !tree.Expired()) {
            const auto accessible = std::move(pending.back());
            pending.pop_back();
            ++visited;
            const auto role = tree.Role(accessible);
            if (!role || !WalkInto(*role))
                continue;
            // The application itself is never taken for an icon, though its role and name might
            // pass MayBeIcon; only its children are wanted.
            if (accessible != application) {
                const auto label = tree.Name(accessible);
                if (label && MayBeIcon(*role, *label)) {
                    if (const auto extents = tree.Extents(accessible))
                        if (auto icon = IconFromExtents(*label, *extents, screens))
                            icons.push_back(std::move(*icon));
                    // A labelled candidate is not searched further, even when its extents gave no
                    // icon.
                    continue;
                }
            }
            if (auto children = tree.Children(accessible))
                pending.insert(pending.end(), std::make_move_iterator(children->rbegin()),
                               std::make_move_iterator(children->rend()));
        }
    }
    return icons;
}

std::optional<std::string> UnixSocketOfBusAddress(std::string_view address)
{
    while (!address.empty()) {
        const auto end = address.find(';');
        const auto entry = address.substr(0, end);
        // Moved on before the entry is judged, so that every continue below goes to the next
        // entry.
        address = end == std::string_view::npos ? std::string_view{} : address.substr(end + 1);
        if (!entry.starts_with("unix:"))
            continue;
        auto keys = entry.substr(5);
        while (!keys.empty()) {
            const auto comma = keys.find(',');
            const auto pair = keys.substr(0, comma);
            keys = comma == std::string_view::npos ? std::string_view{} : keys.substr(comma + 1);
            const auto equals = pair.find('=');
            if (equals == std::string_view::npos)
                continue;
            const auto key = pair.substr(0, equals);
            auto value = UnescapeAddressValue(pair.substr(equals + 1));
            // A broken or empty value only loses its own pair. In
            // "tcp:host=x;unix:guid=1,path=/run/a%20b" the first entry and the guid are passed
            // over and "/run/a b" is returned.
            if (!value || value->empty())
                continue;
            if (key == "path")
                return value;
            // Built with an explicit length, as a literal "\0" would convert to an empty string.
            // Callers have to go by size(), not by the first NUL.
            if (key == "abstract")
                return std::string(1, '\0') + *value;
        }
    }
    return std::nullopt;
}

} // namespace desktop

/*
 * Checks the search for desktop icons in an accessibility tree, from its small decisions up to the
 * whole walk, without a bus or a desktop. Tables of cases cover how an accessible's extents become
 * an icon corner, which roles may be icons or be walked into, which applications count as icon
 * managers, and how a bus address gives a socket path. The walk itself runs over TableTree, an
 * in-memory tree that records the paths it is asked about and can expire after a set number of
 * questions. The tests can therefore check both the icons found and the places the search left
 * alone.
 */
#include "platform/desktop/AccessibleIcons.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>

namespace {

using desktop::AccessibleRef;
using desktop::AccessibleRole;
using desktop::DesktopIcon;
using desktop::ScreenRect;

// The roles are cast to plain numbers because TableTree::Role, MayBeIcon and WalkInto deal in
// std::uint32_t.
constexpr auto kIcon = static_cast<std::uint32_t>(AccessibleRole::Icon);
constexpr auto kListItem = static_cast<std::uint32_t>(AccessibleRole::ListItem);
constexpr auto kUnknown = static_cast<std::uint32_t>(AccessibleRole::Unknown);
constexpr auto kMenu = static_cast<std::uint32_t>(AccessibleRole::Menu);
constexpr auto kPopupMenu = static_cast<std::uint32_t>(AccessibleRole::PopupMenu);
// Roles that must not be taken for icons. They fill the tables here, and the application, frame
// and pane lie on the way down to the icons.
constexpr std::uint32_t kApplication = 75, kFrame = 23, kLayeredPane = 30, kPushButton = 43,
                        kLabel = 29;

// The screens lie side by side: x runs from 0 to 1919 on the first and from 1920 to 3199 on the
// second. The second is shorter, ending at y 1023.
const std::vector<ScreenRect> kScreens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};

struct ExtentsCase
{
    const char* name;
    ScreenRect extents;
    // Empty when the extents must give no icon at all.
    std::optional<std::pair<std::int32_t, std::int32_t>> corner;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of a dump of the struct's bytes, so it must stay in the struct's namespace.
void PrintTo(const ExtentsCase& c, std::ostream* os)
{
    *os << c.name;
}

class IconFromExtentsTest : public testing::TestWithParam<ExtentsCase>
{
};

TEST_P(IconFromExtentsTest, PutsTheCornerFiftyPixelsLeftOfTheMiddleAtTheTop)
{
    const auto& c = GetParam();
    const auto icon = desktop::IconFromExtents(u"Korvalin 游戏", c.extents, kScreens);
    // A refused case ends here, since there is no corner to compare below.
    if (!c.corner) {
        EXPECT_FALSE(icon);
        return;
    }
    ASSERT_TRUE(icon);
    EXPECT_EQ(*icon, (DesktopIcon{u"Korvalin 游戏", c.corner->first, c.corner->second}));
}

// The corner is x + width / 2 - 50, with y unchanged: {43, 182, 92, 72} gives 43 + 46 - 50 = 39,
// and the odd width 81 halves to 40, so 10 + 40 - 50 = 0. What must lie on a screen is the middle
// of the top edge, not the corner: the corner at -18 is accepted because its middle is at 32,
// while 3300 + 45 = 3345 is past the second screen's end at 3200. In the last case x plus half the
// width does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Extents, IconFromExtentsTest,
    testing::Values(
        // caja 1.26: icon and label, the label wider than the picture.
        ExtentsCase{"CajaIconAndLabel", {43, 182, 92, 72}, {{39, 182}}},
        // PCManFM and PCManFM-Qt: the grid cell, as wide as the anchor offset twice over.
        ExtentsCase{"GridCell", {600, 400, 100, 90}, {{600, 400}}},
        // Plasma 5.27's folder view: the grid cell of an icon drawn at (1704,813).
        ExtentsCase{"PlasmaGridCell", {1680, 805, 112, 115}, {{1686, 805}}},
        ExtentsCase{"OddWidthRoundsDown", {10, 10, 81, 60}, {{0, 10}}},
        ExtentsCase{"LeftEdgeGivesANegativeCorner", {0, 0, 64, 64}, {{-18, 0}}},
        ExtentsCase{"SecondMonitor", {2000, 100, 90, 70}, {{1995, 100}}},
        // GTK's answer for an accessible that is not on the screen.
        ExtentsCase{"NotShown", {INT32_MIN, INT32_MIN, 1, 1}, std::nullopt},
        // nemo: names without positions.
        ExtentsCase{"Empty", {0, 0, 0, 0}, std::nullopt},
        ExtentsCase{"NegativeSize", {100, 100, -90, 70}, std::nullopt},
        ExtentsCase{"MiddleOffEveryScreen", {3300, 100, 90, 70}, std::nullopt},
        ExtentsCase{"TopBelowTheScreens", {100, 1080, 90, 70}, std::nullopt},
        ExtentsCase{"FarOutsideDoesNotOverflow", {INT32_MAX - 10, 0, INT32_MAX, 10}, std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// The two answers are separate: an accessible that is no icon itself may still hold icons further
// down.
struct RoleCase
{
    const char* name;
    std::uint32_t role;
    std::u16string label;
    bool mayBeIcon;
    bool walkInto;
};

void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << c.name;
}

class AccessibleRoleTest : public testing::TestWithParam<RoleCase>
{
};

TEST_P(AccessibleRoleTest, DecidesWhatMayBeAnIconAndWhereToLook)
{
    const auto& c = GetParam();
    EXPECT_EQ(desktop::MayBeIcon(c.role, c.label), c.mayBeIcon);
    EXPECT_EQ(desktop::WalkInto(c.role), c.walkInto);
}

// An empty label rules out an icon but does not stop the descent, as the Canvas and Icon pairs
// show. The three menu roles refuse both, and a label does not change that for Menu.
INSTANTIATE_TEST_SUITE_P(
    Roles, AccessibleRoleTest,
    testing::Values(RoleCase{"Icon", kIcon, u"Korvalin", true, true},
                    RoleCase{"ListItem", kListItem, u"Korvalin", true, true},
                    RoleCase{"Unknown", kUnknown, u"Korvalin", true, true},
                    RoleCase{"PlasmaFolderItem", static_cast<std::uint32_t>(AccessibleRole::Canvas),
                             u"Korvalin", true, true},
                    RoleCase{"EmptyPlasmaCell", static_cast<std::uint32_t>(AccessibleRole::Canvas),
                             u"", false, true},
                    RoleCase{"IconWithoutLabel", kIcon, u"", false, true},
                    RoleCase{"Label", kLabel, u"Korvalin", false, true},
                    RoleCase{"PushButton", kPushButton, u"Korvalin", false, true},
                    RoleCase{"Menu", kMenu, u"Korvalin", false, false},
                    RoleCase{"MenuBar", static_cast<std::uint32_t>(AccessibleRole::MenuBar), u"",
                             false, false},
                    RoleCase{"PopupMenu", kPopupMenu, u"", false, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(IconManagerTest, KnowsTheManagersByTheirApplicationNames)
{
    for (auto name : {u"caja", u"pcmanfm", u"pcmanfm-qt", u"plasmashell", u"xfdesktop"})
        EXPECT_TRUE(desktop::IsIconManager(name));
    // Names must match whole and in case: neither "Caja" nor "caja-desktop" passes for "caja", and
    // the empty name is refused.
    for (auto name : {u"", u"Caja", u"caja-desktop", u"korvalin", u"mate-panel", u"xfce4-panel"})
        EXPECT_FALSE(desktop::IsIconManager(name));
}

// A tree of accessibles written as a table: path -> (name, role, children, extents). Paths not
// in the table fail every question, as an accessible that went away does.
class TableTree : public desktop::AccessibleTree
{
public:
    // The children are paths, which need no entry of their own in the table; the extents stay
    // empty for an accessible that has no place on the screen.
    struct Node
    {
        std::u16string name;
        std::uint32_t role;
        std::vector<std::string> children;
        std::optional<ScreenRect> extents;
    };

    TableTree(std::vector<std::string> applications, std::map<std::string, Node> nodes)
        : m_applications(std::move(applications)), m_nodes(std::move(nodes))
    {
    }

    // Lists the roots without going through Find, so this call neither counts as a question nor
    // shows up in visited.
    std::vector<AccessibleRef> Applications() override
    {
        std::vector<AccessibleRef> refs;
        for (const auto& a : m_applications)
            refs.push_back(Ref(a));
        return refs;
    }
    std::optional<std::u16string> Name(const AccessibleRef& a) override
    {
        const auto* node = Find(a);
        return node ? std::optional(node->name) : std::nullopt;
    }
    std::optional<std::uint32_t> Role(const AccessibleRef& a) override
    {
        const auto* node = Find(a);
        return node ? std::optional(node->role) : std::nullopt;
    }
    // References are handed out without looking the children up. A missing child such as
    // ":1.0/gone" is therefore noticed when the search asks about it, as with an accessible that
    // vanished after its parent listed it.
    std::optional<std::vector<AccessibleRef>> Children(const AccessibleRef& a) override
    {
        const auto* node = Find(a);
        if (!node)
            return std::nullopt;
        std::vector<AccessibleRef> refs;
        for (const auto& c : node->children)
            refs.push_back(Ref(c));
        return refs;
    }
    // Gives nothing in two cases: the node is missing, or it is there without extents.
    std::optional<ScreenRect> Extents(const AccessibleRef& a) override
    {
        const auto* node = Find(a);
        return node ? node->extents : std::nullopt;
    }
    // Asking this does not count as a question. With a limit of 0 the comparison 0 >= 0 holds at
    // once, so the tree is expired from the start; without a limit it does not expire.
    bool Expired() const override { return m_expiresAfter && m_asked >= *m_expiresAfter; }

    // The tree expires after this many questions.
    void ExpireAfter(std::size_t questions) { m_expiresAfter = questions; }
    // Paths in the order they were asked about, with failed lookups included. Several questions in
    // a row about one path leave a single entry.
    std::vector<std::string> visited;

private:
    // The service is the part before the slash: ":1.0/3" becomes service ":1.0" with path
    // ":1.0/3". The path keeps its prefix, so it can serve directly as the key in the table.
    static AccessibleRef Ref(const std::string& path)
    {
        return {path.substr(0, path.find('/')), path};
    }
    // The single way into the table for Name, Role, Children and Extents, which is what keeps the
    // count and the visited list complete for those four. The returned pointer stays valid because
    // the map is not changed after construction.
    const Node* Find(const AccessibleRef& a)
    {
        ++m_asked;
        // Name, role and children of one accessible are separate questions, so repeats in a row
        // are folded into one visit.
        if (visited.empty() || visited.back() != a.path)
            visited.push_back(a.path);
        const auto it = m_nodes.find(a.path);
        // A path asked of the wrong service fails like a missing one, so a search that mixes up
        // the two halves of a reference finds nothing.
        return it == m_nodes.end() || it->first.substr(0, it->first.find('/')) != a.service
                   ? nullptr
                   : &it->second;
    }

    std::vector<std::string> m_applications;
    std::map<std::string, Node> m_nodes;
    std::size_t m_asked = 0;
    std::optional<std::size_t> m_expiresAfter;
};

// caja's desktop as its accessibility tree showed it: the window's menus come after the icon
// view, and a panel with the same label as an icon lies in between.
TableTree CajaLikeTree()
{
    // The traps are in the data: the panel comes before caja and holds an icon of the same label,
    // ":1.0/gone" has no entry, ":1.0/40" is an icon inside an icon, ":1.0/8" has the extents of
    // something not shown, and ":1.0/10" would pass for an icon if the menu above it were entered.
    return TableTree(
        {":1.5/root", ":1.0/root"},
        {
            {":1.5/root", {u"mate-panel", kApplication, {":1.5/1"}, {}}},
            {":1.5/1", {u"Korvalin", kIcon, {}, ScreenRect{900, 1050, 24, 24}}},
            {":1.0/root", {u"caja", kApplication, {":1.0/1", ":1.0/9"}, {}}},
            {":1.0/1", {u"Desktop", kFrame, {":1.0/2", ":1.0/gone", ":1.0/5"}, {}}},
            {":1.0/2", {u"Icon View", kLayeredPane, {":1.0/3", ":1.0/4", ":1.0/8"}, {}}},
            {":1.0/3", {u"Computer", kIcon, {}, ScreenRect{52, 22, 73, 69}}},
            {":1.0/4", {u"Korvalin", kIcon, {":1.0/40"}, ScreenRect{43, 182, 92, 72}}},
            {":1.0/40", {u"Korvalin", kIcon, {}, ScreenRect{500, 500, 90, 70}}},
            {":1.0/8", {u"Hidden", kIcon, {}, ScreenRect{INT32_MIN, INT32_MIN, 1, 1}}},
            {":1.0/5", {u"", 39, {":1.0/6"}, {}}},
            {":1.0/6", {u"Trash", kListItem, {}, ScreenRect{64, 282, 49, 69}}},
            {":1.0/9", {u"File", kMenu, {":1.0/10"}, {}}},
            {":1.0/10", {u"Korvalin", kUnknown, {}, ScreenRect{200, 200, 90, 70}}},
        });
}

TEST(FindAccessibleIconsTest, GivesTheManagersShownIconsInTreeOrder)
{
    auto tree = CajaLikeTree();
    const auto icons = desktop::FindAccessibleIcons(tree, kScreens);
    // Computer is at 52 + 36 - 50 = 38 and Trash at 64 + 24 - 50 = 38. Trash is reached although
    // its sibling ":1.0/gone" fails before it, and Hidden is dropped for its extents.
    EXPECT_EQ(icons, (std::vector<DesktopIcon>{
                         {u"Computer", 38, 22}, {u"Korvalin", 39, 182}, {u"Trash", 38, 282}}));
    // Neither the other application's accessibles, nor the menus, nor what lies inside an icon
    // are looked into.
    for (const char* path : {":1.5/1", ":1.0/10", ":1.0/40"})
        EXPECT_EQ(std::count(tree.visited.begin(), tree.visited.end(), path), 0) << path;
}

TEST(FindAccessibleIconsTest, KeepsWhatItFoundWhenTheTimeRunsOut)
{
    auto full = CajaLikeTree();
    desktop::FindAccessibleIcons(full, kScreens);
    // Copied before the loop, because the searches of the full tree inside it go on appending to
    // visited.
    const auto questions = full.visited.size();

    for (std::size_t limit = 0; limit <= questions + 1; ++limit) {
        SCOPED_TRACE(limit);
        // A fresh tree for each limit, since the count of questions is never reset.
        auto tree = CajaLikeTree();
        tree.ExpireAfter(limit);
        const auto icons = desktop::FindAccessibleIcons(tree, kScreens);
        const auto all = desktop::FindAccessibleIcons(full, kScreens);
        // Must hold before the comparison below, which takes no end for the second range and would
        // read past it if the cut search gave more icons. What is found has to be a prefix of the
        // full result, in the same order.
        ASSERT_LE(icons.size(), all.size());
        EXPECT_TRUE(std::equal(icons.begin(), icons.end(), all.begin()));
    }
    auto none = CajaLikeTree();
    none.ExpireAfter(0);
    EXPECT_TRUE(desktop::FindAccessibleIcons(none, kScreens).empty());
    EXPECT_TRUE(none.visited.empty()) << "asked an expired tree";
}

TEST(FindAccessibleIconsTest, StopsAfterTheMostAccessiblesItMayVisit)
{
    // The panel's application comes first in the list yet does not use up one of the four visits.
    // The fourth goes to Computer, so Korvalin, next in the view, is not reached.
    auto tree = CajaLikeTree();
    // The application, the frame, the icon view and the first icon.
    EXPECT_EQ(desktop::FindAccessibleIcons(tree, kScreens, 4),
              (std::vector<DesktopIcon>{{u"Computer", 38, 22}}));
}

TEST(FindAccessibleIconsTest, ATreeWithoutIconManagersGivesNothing)
{
    // The first application holds an icon with good extents but is not a known manager; the second
    // has no entry, so even its name cannot be read.
    TableTree tree({":1.1/root", ":1.2/root"},
                   {{":1.1/root", {u"korvalin", kApplication, {":1.1/1"}, {}}},
                    {":1.1/1", {u"Korvalin", kIcon, {}, ScreenRect{43, 182, 92, 72}}}});
    EXPECT_TRUE(desktop::FindAccessibleIcons(tree, kScreens).empty());
}

struct AddressCase
{
    const char* name;
    std::string address;
    // Empty when the address names no Unix socket that can be used.
    std::optional<std::string> socket;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.name;
}

class BusAddressTest : public testing::TestWithParam<AddressCase>
{
};

TEST_P(BusAddressTest, NamesTheUnixSocket)
{
    EXPECT_EQ(desktop::UnixSocketOfBusAddress(GetParam().address), GetParam().socket);
}

// Semicolons separate entries and commas separate keys, so a comma inside a path has to come as
// %2c. An abstract name is given back with a leading NUL, and the expected string needs its
// explicit length of 14 (the NUL and 13 characters), as it would otherwise end at that NUL. An
// escape with a digit missing or with no hex digits spoils the address instead of being taken
// literally.
INSTANTIATE_TEST_SUITE_P(
    Addresses, BusAddressTest,
    testing::Values(AddressCase{"Path", "unix:path=/root/.cache/at-spi/bus,guid=526026e3d415a67a",
                                "/root/.cache/at-spi/bus"},
                    AddressCase{"GuidFirst", "unix:guid=52,path=/run/user/1000/at-spi/bus",
                                "/run/user/1000/at-spi/bus"},
                    AddressCase{"Abstract", "unix:abstract=/tmp/dbus-AbC,guid=1",
                                std::string("\0/tmp/dbus-AbC", 14)},
                    AddressCase{"Escaped", "unix:path=/tmp/a%20b%2cc", "/tmp/a b,c"},
                    AddressCase{"SecondEntry", "tcp:host=127.0.0.1,port=4;unix:path=/tmp/bus",
                                "/tmp/bus"},
                    AddressCase{"TcpOnly", "tcp:host=127.0.0.1,port=4", std::nullopt},
                    AddressCase{"BrokenEscape", "unix:path=/tmp/a%2", std::nullopt},
                    AddressCase{"BadEscape", "unix:path=/tmp/a%zz", std::nullopt},
                    AddressCase{"EmptyPath", "unix:path=", std::nullopt},
                    AddressCase{"Empty", "", std::nullopt},
                    AddressCase{"TmpdirOnly", "unix:tmpdir=/tmp", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace

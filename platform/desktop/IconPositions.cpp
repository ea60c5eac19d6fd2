/*
 * Turns the position records of several icon managers into item names with screen positions. The
 * PCManFM and xfdesktop parsers go through the groups ParseKeyFile yields and skip those without
 * usable numbers; the Plasma parser picks one setting out of the applets file, reads the JSON in
 * it and rebuilds the grid its rows and columns refer to. Every result passes OnAScreen, so
 * records left from a monitor that is gone drop out. Nothing is kept between calls. XfdesktopGrid
 * serves both the file name and the parser, and the two must be given the same one for the cells
 * to fit.
 */
#include "platform/desktop/IconPositions.h"

#include "platform/codepage/Utf8.h"
#include "platform/desktop/KeyFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace desktop {
namespace {

using Point = std::pair<std::int32_t, std::int32_t>;

// Takes 64-bit coordinates so that callers can add offsets without overflow; they are narrowed
// only once a screen is known to hold the point.
std::optional<Point> OnAScreen(std::int64_t x, std::int64_t y,
                               const std::vector<ScreenRect>& screens)
{
    bool on = std::any_of(screens.begin(), screens.end(),
                          [&](const ScreenRect& s) { return s.Contains(x, y); });
    if (!on)
        return std::nullopt;
    return Point{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

// A position given relative to one monitor, in screen pixels.
std::optional<Point> OnMonitor(std::int32_t x, std::int32_t y,
                               const std::vector<ScreenRect>& screens, std::size_t monitor)
{
    if (monitor >= screens.size())
        return std::nullopt;
    // The sum is tested against all the screens, not just the named one: x 2000 on a 1920 pixel
    // wide monitor still counts if a neighbour lies there.
    return OnAScreen(std::int64_t{screens[monitor].x} + x, std::int64_t{screens[monitor].y} + y,
                     screens);
}

// Splits at the first separator; both halves must be numbers, so "64," gives nothing.
std::optional<Point> IntegerPair(std::string_view text, char separator)
{
    auto split = text.find(separator);
    if (split == std::string_view::npos)
        return std::nullopt;
    auto x = ParseInteger(text.substr(0, split));
    auto y = ParseInteger(text.substr(split + 1));
    if (!x || !y)
        return std::nullopt;
    return Point{*x, *y};
}

// QSettings' form of a QPoint: "@Point(x y)".
std::optional<Point> SettingsPoint(std::string_view value)
{
    constexpr std::string_view prefix = "@Point(";
    // A value that passes both tests has at least eight characters, as the prefix does not end in
    // ')', so the length computed below cannot wrap around.
    if (!value.starts_with(prefix) || !value.ends_with(')'))
        return std::nullopt;
    // For "@Point(10 20)" this cuts 13 - 7 - 1 = 5 characters, "10 20".
    return IntegerPair(value.substr(prefix.size(), value.size() - prefix.size() - 1), ' ');
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // With both ends given, std::equal also finds texts of different length unequal. The casts
    // matter because tolower is undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// The group a QSettings section stands for. Its "General" section holds the keys outside any
// group, so a group of that name is written as "%General".
std::optional<std::string> SettingsGroupName(std::string_view section)
{
    if (EqualsIgnoringCase(section, "General"))
        return std::nullopt;
    if (EqualsIgnoringCase(section, "%General"))
        return std::string("General");
    return UnescapeSettingsKey(section);
}

std::optional<unsigned> HexValue(std::string_view digits)
{
    unsigned value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // Digits must be used up to the last: "4G" stops at the G and is refused, and empty text is an
    // error of from_chars.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::vector<PlacedItem> ParsePcmanfmItems(std::string_view text,
                                          const std::vector<ScreenRect>& screens,
                                          std::size_t monitor)
{
    std::vector<PlacedItem> items;
    for (const auto& group : ParseKeyFile(text)) {
        const auto* x = group.Find("x");
        const auto* y = group.Find("y");
        auto px = x ? ParseInteger(*x) : std::nullopt;
        auto py = y ? ParseInteger(*y) : std::nullopt;
        // Groups without both coordinates are passed over, not treated as an error, so one bad
        // entry does not cost the others.
        if (!px || !py)
            continue;
        // The group's name is the item's name and is taken unchanged, unlike in the Qt variant
        // below.
        if (auto p = OnMonitor(*px, *py, screens, monitor))
            items.push_back({group.name, p->first, p->second});
    }
    return items;
}

std::vector<PlacedItem> ParsePcmanfmQtItems(std::string_view text,
                                            const std::vector<ScreenRect>& screens,
                                            std::size_t monitor)
{
    std::vector<PlacedItem> items;
    for (const auto& group : ParseKeyFile(text)) {
        const auto* pos = group.Find("pos");
        auto point = pos ? SettingsPoint(*pos) : std::nullopt;
        if (!point)
            continue;
        // The stored point is relative to the monitor whose file this is, so the caller has to
        // pass the monitor number that belongs to the text.
        auto p = OnMonitor(point->first, point->second, screens, monitor);
        auto name = SettingsGroupName(group.name);
        // No name means the General section, which stands for no item.
        if (p && name)
            items.push_back({*name, p->first, p->second});
    }
    return items;
}

// Undoes the escapes of a QSettings key: "My%20File" becomes "My File", "%U20AC" the euro sign,
// and a backslash a slash. The result is gathered in UTF-16 because %U gives one code unit; a
// character written as two of them, such as "%UD83D%UDE00", only comes together when the whole is
// converted to UTF-8.
std::string UnescapeSettingsKey(std::string_view key)
{
    std::u16string out;
    std::size_t plain = 0; // start of the run of unescaped bytes not yet copied
    auto flush = [&](std::size_t end) {
        out += codepage::FromUtf8(key.substr(plain, end - plain));
    };
    for (std::size_t i = 0; i < key.size();) {
        if (key[i] == '\\') {
            flush(i);
            out += u'/';
            plain = ++i;
            continue;
        }
        if (key[i] != '%') {
            ++i;
            continue;
        }
        // 'U' is no hexadecimal digit, so the four-digit form cannot be confused with the
        // two-digit one.
        bool wide = i + 1 < key.size() && key[i + 1] == 'U';
        std::size_t first = i + (wide ? 2 : 1);
        std::size_t digits = wide ? 4 : 2;
        // The length is checked first, so an escape cut off by the end of the key, as in "100%2",
        // gives no value and stays as text.
        auto value =
            first + digits <= key.size() ? HexValue(key.substr(first, digits)) : std::nullopt;
        if (!value) {
            // The run's start is left where it is, so the '%' is copied with the bytes around it.
            ++i; // a '%' that starts no escape stands for itself
            continue;
        }
        flush(i);
        out += static_cast<char16_t>(*value);
        // The next plain run starts after the digits; otherwise the escape itself would be copied
        // too.
        plain = i = first + digits;
    }
    flush(key.size());
    return codepage::ToUtf8(out);
}

// The grid for a work area when nothing else is known of it. A work area of 1920x1080 at (0, 0)
// gives the area (8, 8) with 1904x1064 and cells of 1.9 * 48 + 2 * 6 = 103.2 pixels.
XfdesktopGrid DefaultXfdesktopGrid(const ScreenRect& workArea)
{
    constexpr int kMargin = 8;
    constexpr double kIconSize = 48, kTextWidthInIcons = 1.9, kCellPadding = 6;
    return {{workArea.x + kMargin, workArea.y + kMargin, workArea.width - 2 * kMargin,
             workArea.height - 2 * kMargin},
            kTextWidthInIcons * kIconSize + 2 * kCellPadding};
}

// Named after the grid's area, margins already taken off, not the work area: 1920x1080 leads to
// "icons.screen0-1904x1064.rc".
std::string XfdesktopPositionFileName(const XfdesktopGrid& grid)
{
    return "icons.screen0-" + std::to_string(grid.area.width) + "x" +
           std::to_string(grid.area.height) + ".rc";
}

namespace {

// One axis of xfdesktop's grid, laid out as it lays it out: as many whole cells as fit inside
// the margins, the rest of the length shared out between the gaps and the two ends.
struct GridAxis
{
    std::int32_t origin;
    double cell;
    std::int32_t count = 0;
    std::int32_t margin = 0;
    std::int32_t spacing = 1;

    // Worked through for a length of 1904 and cells of 103.2: 1888 / 103.2 gives 18 cells, 46
    // pixels are left over, the 17 gaps get (46 - 16) / 17 = 1 each, and the margin is (46 - 17) /
    // 2 = 14.
    GridAxis(std::int32_t start, std::int32_t length, double cellSize)
        : origin(start), cell(cellSize)
    {
        constexpr int kMargin = 8;
        // A length too short for the margins would give a negative count; it becomes 0, and
        // CellStart then refuses every index.
        count = std::max(static_cast<std::int32_t>((length - 2 * kMargin) / cell), 0);
        auto rest = static_cast<std::int32_t>(length - count * cell);
        // A single cell has no gap, and the division would be by zero.
        if (count > 1)
            spacing = (rest - 2 * kMargin) / (count - 1);
        margin = (rest - (count - 1) * spacing) / 2;
    }

    // Where a cell begins on the screen, or nothing for an index outside the grid. With origin 8
    // and the numbers above, cell 2 begins at 8 + 14 + 206.4 + 2 = 230.4, cut to 230.
    std::optional<std::int64_t> CellStart(std::int32_t index) const
    {
        // Checked before the arithmetic, since the index comes straight from the file.
        if (index < 0 || index >= count)
            return std::nullopt;
        return static_cast<std::int64_t>(origin + margin + index * cell +
                                         static_cast<double>(std::int64_t{index} * spacing));
    }
};

} // namespace

std::vector<PlacedItem> ParseXfdesktopIcons(std::string_view text, const XfdesktopGrid& grid,
                                            const std::vector<ScreenRect>& screens)
{
    // Written as a negation so that NaN is refused as well as zero and negative sizes; GridAxis
    // divides by the cell size.
    if (!(grid.cellSize > 0))
        return {};
    GridAxis columns(grid.area.x, grid.area.width, grid.cellSize);
    GridAxis rows(grid.area.y, grid.area.height, grid.cellSize);
    std::vector<PlacedItem> items;
    for (const auto& group : ParseKeyFile(text)) {
        const auto* row = group.Find("row");
        const auto* col = group.Find("col");
        auto r = row ? ParseInteger(*row) : std::nullopt;
        auto c = col ? ParseInteger(*col) : std::nullopt;
        // The column gives x and the row y; a cell the present grid does not have yields nothing,
        // and its icon is skipped.
        auto x = c ? columns.CellStart(*c) : std::nullopt;
        auto y = r ? rows.CellStart(*r) : std::nullopt;
        if (!x || !y)
            continue;
        if (auto p = OnAScreen(*x, *y, screens))
            items.push_back({group.name, p->first, p->second});
    }
    return items;
}

namespace {

// The one shape of JSON the folder view writes: an object whose values are lists of strings.
// Anything else, or broken JSON, gives nothing. Plasma escapes the commas of the list once more,
// as "\,", which counts as a plain comma between the values.
class StringListsReader
{
public:
    explicit StringListsReader(std::string_view text) : m_text(text) {}

    // Reads from the start of the text to its end, once per reader, since m_at is not set back.
    // Keys stay in the order written and duplicates are kept. One fault anywhere discards the
    // whole object, never leaving part of it.
    std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> Read()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> object;
        if (!Take('{'))
            return std::nullopt;
        if (Take('}'))
            return End() ? std::optional(object) : std::nullopt;
        // A comma must be followed by another key, so a trailing one fails in String; the inner
        // loop treats list items the same way.
        do {
            auto key = String();
            if (!key || !Take(':') || !Take('['))
                return std::nullopt;
            std::vector<std::string> list;
            if (!Take(']')) {
                do {
                    auto item = String();
                    if (!item)
                        return std::nullopt;
                    list.push_back(std::move(*item));
                } while (Take(','));
                if (!Take(']'))
                    return std::nullopt;
            }
            object.emplace_back(std::move(*key), std::move(list));
        } while (Take(','));
        if (!Take('}') || !End())
            return std::nullopt;
        return object;
    }

private:
    void SkipBlanks()
    {
        // The backslash is skipped only right before a comma; any other stays and makes the next
        // Take fail.
        while (m_at < m_text.size() &&
               (std::isspace(static_cast<unsigned char>(m_text[m_at])) ||
                (m_text[m_at] == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] == ',')))
            ++m_at; // the backslash of "\," goes; its comma is read next
    }

    // Steps over blanks, then consumes c if it is next. When it is not, only the blanks are gone,
    // so callers can try one character after another.
    bool Take(char c)
    {
        SkipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == c) {
            ++m_at;
            return true;
        }
        return false;
    }

    bool End()
    {
        SkipBlanks();
        return m_at == m_text.size();
    }

    std::optional<std::string> String()
    {
        if (!Take('"'))
            return std::nullopt;
        std::u16string out;
        std::size_t plain = m_at;
        auto flush = [&] { out += codepage::FromUtf8(m_text.substr(plain, m_at - plain)); };
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] != '\\') {
                ++m_at;
                continue;
            }
            flush();
            // Moves past the backslash; text that ends there is broken.
            if (++m_at >= m_text.size())
                return std::nullopt;
            char c = m_text[m_at++];
            switch (c) {
            case '"':
            case '\\':
            case '/':
                out += static_cast<char16_t>(c);
                break;
            case 'b':
                out += u'\b';
                break;
            case 'f':
                out += u'\f';
                break;
            case 'n':
                out += u'\n';
                break;
            case 'r':
                out += u'\r';
                break;
            case 't':
                out += u'\t';
                break;
            case 'u': {
                // m_at is already past the 'u' and must have four hexadecimal digits ahead of it.
                auto value =
                    m_at + 4 <= m_text.size() ? HexValue(m_text.substr(m_at, 4)) : std::nullopt;
                if (!value)
                    return std::nullopt;
                out += static_cast<char16_t>(*value);
                m_at += 4;
                break;
            }
            default:
                return std::nullopt;
            }
            plain = m_at;
        }
        // The text ran out before a closing quote.
        if (m_at >= m_text.size())
            return std::nullopt;
        flush();
        ++m_at; // the closing quote
        return codepage::ToUtf8(out);
    }

    std::string_view m_text;
    std::size_t m_at = 0;
};

// The folder view's icon sizes by their setting, smallest first; the desktop's default is 4.
constexpr std::array<std::int32_t, 6> kPlasmaIconSizes = {16, 22, 32, 48, 64, 128};
// An index into kPlasmaIconSizes, not a size: 4 means 64 pixels.
constexpr std::int32_t kPlasmaDefaultIconSize = 4;
constexpr std::int32_t kPlasmaDefaultTextLines = 2;
// Plasma's small spacing; an item is four of them taller than its icon and label.
constexpr std::int32_t kPlasmaSmallSpacing = 4;
// The placement points this far right of and below an icon's corner.
constexpr std::int64_t kAnchorOffset = 50;

// The [General] group of the desktop's folder-view containment on screen 0.
const KeyFileGroup* PlasmaDesktopSettings(const std::vector<KeyFileGroup>& groups)
{
    constexpr std::string_view prefix = "Containments][";
    for (const auto& group : groups) {
        std::string_view name = group.name;
        if (!name.starts_with(prefix))
            continue;
        auto id = name.substr(prefix.size());
        // Only digits may follow the prefix. This leaves out a containment's own subgroups, such
        // as "Containments][12][General".
        if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const auto* plugin = group.Find("plugin");
        const auto* screen = group.Find("lastScreen");
        // The first containment that fits decides, even if it has no General group. For
        // "Containments][12" the settings are looked up under "Containments][12][General".
        if (plugin && *plugin == "org.kde.plasma.folder" && screen && ParseInteger(*screen) == 0)
            return FindGroup(groups, group.name + "][General");
    }
    return nullptr;
}

// A setting of the group as a whole number, its default when it is not there, nothing when it
// is there but no number.
std::optional<std::int32_t> IntegerSetting(const KeyFileGroup& group, std::string_view key,
                                           std::int32_t fallback)
{
    const auto* value = group.Find(key);
    return value ? ParseInteger(*value) : std::optional(fallback);
}

} // namespace

// Finds the list stored for the current screen size, rebuilds Plasma's grid from the settings and
// the work area, and turns each item's row and column into a corner. A setting it cannot interpret
// gives an empty result, because every position would come out wrong.
std::vector<PlacedItem> ParsePlasmaFolderPositions(std::string_view appletsText,
                                                   const PlasmaFolderGrid& grid,
                                                   const std::vector<ScreenRect>& screens)
{
    const auto groups = ParseKeyFile(appletsText);
    const auto* settings = PlasmaDesktopSettings(groups);
    const auto* raw = settings ? settings->Find("positions") : nullptr;
    if (!raw)
        return {};
    // Rows from the left are arrangement 0 and alignment 0; the others are not read.
    auto iconSetting = IntegerSetting(*settings, "iconSize", kPlasmaDefaultIconSize);
    auto textLines = IntegerSetting(*settings, "textLines", kPlasmaDefaultTextLines);
    // An empty optional differs from 0, so an arrangement or alignment that is no number is
    // refused too. The range test on iconSize protects the array access below, and the line height
    // test turns down the 0 that means unknown.
    if (IntegerSetting(*settings, "arrangement", 0) != 0 ||
        IntegerSetting(*settings, "alignment", 0) != 0 || !iconSetting || *iconSetting < 0 ||
        *iconSetting >= static_cast<std::int32_t>(kPlasmaIconSizes.size()) || !textLines ||
        *textLines < 1 || !(grid.lineHeight > 0) || grid.area.width <= 0 || grid.area.height <= 0)
        return {};
    // The key file's own escapes come off first; the JSON reader then deals with those of JSON.
    auto value = UnescapeString(*raw);
    auto object = value ? StringListsReader(*value).Read() : std::nullopt;
    if (!object)
        return {};
    // The lists are keyed by the size of the whole screen, such as "1920x1080", not by the work
    // area.
    const std::string resolution =
        std::to_string(grid.screen.width) + "x" + std::to_string(grid.screen.height);
    auto entry = std::find_if(object->begin(), object->end(),
                              [&](const auto& e) { return e.first == resolution; });
    // The column count at index 1 must exist; items follow from index 2.
    if (entry == object->end() || entry->second.size() < 2)
        return {};
    const auto& list = entry->second;
    auto columns = ParseInteger(list[1]);
    if (!columns || *columns <= 0)
        return {};

    // Whole pixels: 1920 over 17 columns gives 112. More columns than pixels gives 0, which is
    // refused below.
    const std::int32_t cellWidth = grid.area.width / *columns;
    // The least height of an item: 64 pixel icons, two lines of 18 and four spacings make 64 + 36
    // + 16 = 116.
    const double natural = kPlasmaIconSizes[static_cast<std::size_t>(*iconSetting)] +
                           *textLines * grid.lineHeight + 4 * kPlasmaSmallSpacing;
    const auto rows = static_cast<std::int32_t>(grid.area.height / natural);
    // Also keeps the division by rows below from being one by zero.
    if (cellWidth <= 0 || rows <= 0)
        return {};
    // The height left over is spread evenly over the rows: 1040 holds 8 rows of 116, the remaining
    // 112 add 14 to each, and a cell is 130 high.
    const auto cellHeight =
        static_cast<std::int32_t>(natural + std::floor((grid.area.height - rows * natural) / rows));

    std::vector<PlacedItem> items;
    // Items come in threes of name, row and column; an incomplete group at the end is ignored.
    for (std::size_t i = 2; i + 3 <= list.size(); i += 3) {
        auto row = ParseInteger(list[i + 1]);
        auto column = ParseInteger(list[i + 2]);
        if (!row || !column || *row < 0 || *row >= rows || *column < 0 || *column >= *columns)
            continue;
        // The anchor is centred in the cell and the corner lies 50 to its left: column 3 of 112
        // pixel cells gives 336 + 56 - 50 = 342.
        const std::int64_t x = std::int64_t{grid.area.x} + std::int64_t{*column} * cellWidth +
                               cellWidth / 2 - kAnchorOffset;
        const std::int64_t y = std::int64_t{grid.area.y} + std::int64_t{*row} * cellHeight;
        // The anchor's x is tested, not the corner's. In cells 80 pixels wide the first column's
        // corner is at -10, off the screen, while its anchor at 40 is on it.
        if (auto p = OnAScreen(x + kAnchorOffset, y, screens))
            items.push_back({list[i], static_cast<std::int32_t>(x), p->second});
    }
    return items;
}

// Returns the first position that lies on a screen, asking for Nautilus', Nemo's and Caja's
// attributes in turn. One that is malformed or off the screens does not end the search.
std::optional<std::pair<std::int32_t, std::int32_t>>
GioIconPosition(const GioFileInfo& info, const std::vector<ScreenRect>& screens)
{
    auto attribute = [&](std::string_view name) -> std::optional<std::string_view> {
        for (const auto& [k, v] : info.attributes)
            if (k == name)
                return v;
        return std::nullopt;
    };
    auto pointOf = [&](std::string_view name) -> std::optional<Point> {
        auto value = attribute(name);
        return value ? IntegerPair(*value, ',') : std::nullopt;
    };

    if (auto p = pointOf("metadata::nautilus-icon-position"))
        if (auto on = OnAScreen(p->first, p->second, screens))
            return on;
    auto monitor = attribute("metadata::monitor");
    auto m = monitor ? ParseInteger(*monitor).value_or(-1) : -1;
    // The test for m >= 0 comes before the cast, which would turn -1 into a huge index.
    if (auto p = pointOf("metadata::nemo-icon-position"); p && m >= 0)
        if (auto on = OnMonitor(p->first, p->second, screens, static_cast<std::size_t>(m)))
            return on;
    if (auto p = pointOf("metadata::caja-icon-position"))
        if (auto on = OnAScreen(p->first, p->second, screens))
            return on;
    return std::nullopt;
}

} // namespace desktop

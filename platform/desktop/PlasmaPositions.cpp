/*
 * Reads the desktop's folder view out of Plasma's applets settings, for two cases. Both start from
 * the containment on screen 0 and its General group. ParsePlasmaFolderPositions serves a view with
 * stored positions: it unescapes the value, reads its JSON with StringListsReader and turns stored
 * rows and columns into pixels with PlasmaGridCell and PlasmaCellItem. PlasmaSelfArrangedLayout
 * serves a view with none stored for the resolution, and gives the layout from which the cell size
 * and the sort order follow.
 */
#include "platform/codepage/Utf8.h"
#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/KeyFile.h"
#include "platform/desktop/PlasmaFirstRun.h"

#include <algorithm>
#include <array>
#include <string>

// Plasma's folder-view positions in plasma-org.kde.plasma.desktop-appletsrc, and the JSON they
// are kept in.

namespace desktop {

using icon_positions::HexValue;
using icon_positions::Point;

namespace {

// The one shape of JSON the folder view writes: an object whose values are lists of strings.
// Anything else, or broken JSON, gives nothing. Plasma escapes the commas of the list once more,
// as "\,", which counts as a plain comma between the values.
class StringListsReader
{
public:
    // Only a view is kept, so the text must outlive the reader.
    explicit StringListsReader(std::string_view text) : m_text(text) {}

    // Reads the whole text in one pass from m_at, so it is meant to be called once per reader.
    // Keys keep their order and duplicates stay; the lookups by resolution take the first match.
    std::optional<std::vector<std::pair<std::string, std::vector<std::string>>>> Read()
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> object;
        if (!Take('{'))
            return std::nullopt;
        if (Take('}'))
            return End() ? std::optional(object) : std::nullopt;
        // A comma promises another member, so a trailing one fails in String on the next round.
        // The inner loop treats list items the same way.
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
    // Between "a" and "b" in "a"\,"b" this steps over the backslash and stops at the comma, which
    // Take(',') then finds. A backslash before anything else stays and makes the next Take fail.
    void SkipBlanks()
    {
        while (m_at < m_text.size() &&
               (std::isspace(static_cast<unsigned char>(m_text[m_at])) ||
                (m_text[m_at] == '\\' && m_at + 1 < m_text.size() && m_text[m_at + 1] == ',')))
            ++m_at; // the backslash of "\," goes; its comma is read next
    }

    // Moves past c only if it comes next. Blanks are skipped even on a miss, which does no harm to
    // trying another character afterwards.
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

    // Reads one quoted string, copying runs of unescaped bytes whole and decoding the escapes
    // between them. Blanks after the opening quote belong to the string.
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
            // A text that ends right after a backslash is broken.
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
            // The next unescaped run starts behind the escape, so its bytes are not copied a
            // second time.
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
    // The next byte to read; it never passes m_text.size(), which the substr calls rely on.
    std::size_t m_at = 0;
};

// Plasma 5.27's icon sizes by their setting, smallest first; the desktop's default is 3.
constexpr std::array<std::int32_t, 7> kPlasmaIconSizes = {22, 32, 48, 64, 96, 128, 256};
// An index into kPlasmaIconSizes, so 64 pixels.
constexpr std::int32_t kPlasmaDefaultIconSize = 3;
constexpr std::int32_t kPlasmaDefaultTextLines = 2;

// The desktop's folder-view containment on screen 0.
const KeyFileGroup* PlasmaDesktopContainment(const std::vector<KeyFileGroup>& groups)
{
    constexpr std::string_view prefix = "Containments][";
    for (const auto& group : groups) {
        std::string_view name = group.name;
        if (!name.starts_with(prefix))
            continue;
        auto id = name.substr(prefix.size());
        // Only digits may follow the prefix. "Containments][12" passes, while its subgroup
        // "Containments][12][General" does not.
        if (id.empty() || id.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const auto* plugin = group.Find("plugin");
        const auto* screen = group.Find("lastScreen");
        // The first match in file order wins. A lastScreen that is no number compares unequal to 0
        // and is passed over.
        if (plugin && *plugin == "org.kde.plasma.folder" && screen && ParseInteger(*screen) == 0)
            return &group;
    }
    return nullptr;
}

// The [General] group of the desktop's folder-view containment on screen 0.
const KeyFileGroup* PlasmaDesktopSettings(const std::vector<KeyFileGroup>& groups)
{
    const auto* containment = PlasmaDesktopContainment(groups);
    return containment ? FindGroup(groups, containment->name + "][General") : nullptr;
}

// A setting of the group as a whole number, its default when it is not there, nothing when it
// is there but no number.
std::optional<std::int32_t> IntegerSetting(const KeyFileGroup& group, std::string_view key,
                                           std::int32_t fallback)
{
    const auto* value = group.Find(key);
    return value ? ParseInteger(*value) : std::optional(fallback);
}

// Whether a true-or-false setting is there and not at its default.
bool ChangedFlag(const KeyFileGroup& group, std::string_view key, bool fallback)
{
    // Compares the text itself, so anything but the exact default word counts as changed.
    const auto* value = group.Find(key);
    return value && *value != (fallback ? "true" : "false");
}

// Whether the "positions" value holds a list for the screen's resolution.
bool StoresPositionsFor(const KeyFileGroup& settings, const ScreenRect& screen)
{
    const auto* raw = settings.Find("positions");
    // Two layers of escaping come off in turn: the key file's here, then JSON's in the reader. A
    // value that fails at either counts as holding no list.
    auto value = raw ? UnescapeString(*raw) : std::nullopt;
    auto object = value ? StringListsReader(*value).Read() : std::nullopt;
    const std::string resolution =
        std::to_string(screen.width) + "x" + std::to_string(screen.height);
    return object && std::any_of(object->begin(), object->end(),
                                 [&](const auto& e) { return e.first == resolution; });
}

} // namespace

std::vector<PlacedItem> ParsePlasmaFolderPositions(std::string_view appletsText,
                                                   const PlasmaFolderGrid& grid,
                                                   const std::vector<ScreenRect>& screens)
{
    // The settings and raw pointers below point into groups, which must therefore stay alive and
    // unchanged to the end.
    const auto groups = ParseKeyFile(appletsText);
    const auto* settings = PlasmaDesktopSettings(groups);
    const auto* raw = settings ? settings->Find("positions") : nullptr;
    if (!raw)
        return {};
    // Rows from the left are arrangement 0 and alignment 0; the others are not read.
    auto iconSetting = IntegerSetting(*settings, "iconSize", kPlasmaDefaultIconSize);
    auto textLines = IntegerSetting(*settings, "textLines", kPlasmaDefaultTextLines);
    // A setting that is there but no number gives an empty optional, which is unequal to 0 and so
    // ends here too.
    if (IntegerSetting(*settings, "arrangement", 0) != 0 ||
        IntegerSetting(*settings, "alignment", 0) != 0 || !iconSetting || *iconSetting < 0 ||
        *iconSetting >= static_cast<std::int32_t>(kPlasmaIconSizes.size()) || !textLines ||
        *textLines < 1 || !(grid.lineHeight > 0) || grid.area.width <= 0 || grid.area.height <= 0)
        return {};
    auto value = UnescapeString(*raw);
    auto object = value ? StringListsReader(*value).Read() : std::nullopt;
    if (!object)
        return {};
    // The list is looked up by the size of the whole screen, while its cells are laid over the
    // work area.
    const std::string resolution =
        std::to_string(grid.screen.width) + "x" + std::to_string(grid.screen.height);
    auto entry = std::find_if(object->begin(), object->end(),
                              [&](const auto& e) { return e.first == resolution; });
    if (entry == object->end() || entry->second.size() < 2)
        return {};
    // The list's second string is the number of columns; from the third on come groups of three:
    // item, row, column.
    const auto& list = entry->second;
    auto columns = ParseInteger(list[1]);
    if (!columns || *columns <= 0)
        return {};

    // The width follows from the stored number of columns, not from PlasmaGridCell, which supplies
    // just the height: an area 1920 wide with 20 columns gives cells of 96.
    const std::int32_t cellWidth = grid.area.width / *columns;
    PlasmaFolderLayout layout;
    layout.iconSize = kPlasmaIconSizes[static_cast<std::size_t>(*iconSetting)];
    layout.textLines = *textLines;
    const auto cell = PlasmaGridCell(layout, static_cast<std::int32_t>(grid.lineHeight), grid.area);
    if (cellWidth <= 0 || !cell)
        return {};
    const std::int32_t cellHeight = cell->height;
    const std::int32_t rows = grid.area.height / cellHeight;

    std::vector<PlacedItem> items;
    // An incomplete group at the end is not read. In {"11", "20", "a.txt", "0", "3"} the one group
    // starts at 2 and ends with the list; with cells of 96 and area.x 0, the item's x is 3 * 96 +
    // 48 - 50 = 286.
    for (std::size_t i = 2; i + 3 <= list.size(); i += 3) {
        auto row = ParseInteger(list[i + 1]);
        auto column = ParseInteger(list[i + 2]);
        // A row or column outside the grid drops that item alone.
        if (!row || !column || *row < 0 || *row >= rows || *column < 0 || *column >= *columns)
            continue;
        if (auto item =
                PlasmaCellItem(list[i], grid.area, *column, *row, cellWidth, cellHeight, screens))
            items.push_back(std::move(*item));
    }
    return items;
}

std::optional<PlasmaFolderLayout> PlasmaSelfArrangedLayout(std::string_view appletsText,
                                                           const ScreenRect& screen)
{
    const auto groups = ParseKeyFile(appletsText);
    const auto* containment = PlasmaDesktopContainment(groups);
    if (!containment)
        return std::nullopt;
    const auto* settings = FindGroup(groups, containment->name + "][General");
    if (!settings)
        return PlasmaFolderLayout{}; // nothing changed yet, as on the first start
    const auto* url = settings->Find("url");
    // The sorting and placing in PlasmaFirstRun cover one arrangement: rows from the left, by
    // ascending name. A setting that departs from it, or cannot be read as a number where one is
    // due, therefore gives nothing.
    if ((url && *url != "desktop:/") || StoresPositionsFor(*settings, screen) ||
        IntegerSetting(*settings, "viewMode", 0) != 0 ||
        IntegerSetting(*settings, "arrangement", 0) != 0 ||
        IntegerSetting(*settings, "alignment", 0) != 0 ||
        IntegerSetting(*settings, "sortMode", 0) != 0 ||
        IntegerSetting(*settings, "filterMode", 0) != 0 ||
        ChangedFlag(*settings, "sortDesc", false) ||
        ChangedFlag(*settings, "showHiddenFiles", false))
        return std::nullopt;
    auto iconSetting = IntegerSetting(*settings, "iconSize", kPlasmaDefaultIconSize);
    auto textLines = IntegerSetting(*settings, "textLines", kPlasmaDefaultTextLines);
    auto labelWidth = IntegerSetting(*settings, "labelWidth", 1);
    const auto* foldersFirst = settings->Find("sortDirsFirst");
    // The index must lie within kPlasmaIconSizes, and the limits on textLines and labelWidth stay
    // inside those PlasmaGridCell accepts. For sortDirsFirst an unknown word gives nothing, as
    // neither order can be assumed.
    if (!iconSetting || *iconSetting < 0 ||
        *iconSetting >= static_cast<std::int32_t>(kPlasmaIconSizes.size()) || !textLines ||
        *textLines < 1 || *textLines > 99 || !labelWidth || *labelWidth < 0 || *labelWidth > 2 ||
        (foldersFirst && *foldersFirst != "true" && *foldersFirst != "false"))
        return std::nullopt;
    // Folders come first unless the setting says "false"; a missing one counts as true.
    return PlasmaFolderLayout{kPlasmaIconSizes[static_cast<std::size_t>(*iconSetting)], *textLines,
                              *labelWidth, !foldersFirst || *foldersFirst == "true"};
}

} // namespace desktop

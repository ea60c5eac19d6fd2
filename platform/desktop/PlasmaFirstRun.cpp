/*
 * Computes where Plasma's folder view puts items it arranges by itself. PlasmaGridCell gives the
 * cell size, SortAsPlasmaDoes the order, and PlacePlasmaEntries joins the two, filling the grid
 * row by row through PlasmaCellItem, which stored positions can use as well. SessionLocale and
 * IsPlasmaSession interpret environment values handed in by the caller. Nothing here keeps state
 * between calls.
 */
#include "platform/desktop/PlasmaFirstRun.h"

#include "platform/codepage/Utf8.h"
#include "platform/desktop/IconPositionParts.h"

#include <algorithm>
#include <memory>
#include <unicode/ucol.h>

namespace desktop {
namespace {

// Plasma's small icon size, the unit of its label widths.
constexpr std::int32_t kSmallIconSize = 16;

// What whole cells leave free of the length, shared evenly among them, in whole pixels.
std::int32_t ExtraSpacing(std::int32_t cell, std::int32_t length)
{
    // With cells of 100 in a length of 1050, 10 cells fit and 50 pixels are left, so each cell
    // grows by 5. A remainder smaller than the number of cells is dropped.
    const std::int32_t cells = length / cell;
    return cells > 0 ? (length - cells * cell) / cells : 0;
}

// A POSIX locale name as ICU names the locale: without its character set and modifier.
std::string IcuLocale(std::string_view posix)
{
    return std::string(posix.substr(0, posix.find_first_of(".@")));
}

bool IsCLocale(std::string_view posix)
{
    // The suffix is cut first, so "C.UTF-8" counts as the C locale too.
    const auto name = IcuLocale(posix);
    return name.empty() || name == "C" || name == "POSIX";
}

struct CollatorClose
{
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

} // namespace

std::optional<PlasmaCell> PlasmaGridCell(const PlasmaFolderLayout& layout, std::int32_t lineHeight,
                                         const ScreenRect& area)
{
    // The upper bounds keep the products below small: lineHeight * textLines is at most 1000000.
    if (lineHeight <= 0 || lineHeight > 1000 || layout.iconSize <= 0 || layout.textLines <= 0 ||
        layout.textLines > 1000 || layout.labelWidth < 0 || layout.labelWidth > 1000)
        return std::nullopt;
    // Plasma's grid unit is the font's line made even; its spacings follow from it.
    const std::int32_t gridUnit = lineHeight + lineHeight % 2;
    const std::int32_t smallSpacing = std::max(2, gridUnit / 4);
    const std::int32_t largeSpacing = gridUnit;
    // For a line of 17, an icon of 48, two text lines and a labelWidth of 1, the grid unit is 18
    // and the small spacing 4. The icon asks for 48 + 36 + 8 = 92 and the label for 16 * 6 = 96,
    // so the width is 96; the height is 48 + 34 + 16 = 98.
    const std::int32_t width = std::max(layout.iconSize + 2 * largeSpacing + 2 * smallSpacing,
                                        kSmallIconSize * (layout.labelWidth * 2 + 4));
    const std::int32_t height = layout.iconSize + lineHeight * layout.textLines + 4 * smallSpacing;
    if (area.width < width || area.height < height)
        return std::nullopt;
    return PlasmaCell{width + ExtraSpacing(width, area.width),
                      height + ExtraSpacing(height, area.height)};
}

std::vector<PlasmaFolderEntry> SortAsPlasmaDoes(std::vector<PlasmaFolderEntry> entries,
                                                const PlasmaFolderLayout& layout,
                                                std::string_view collationLocale)
{
    std::vector<std::pair<std::u16string, PlasmaFolderEntry>> keyed;
    keyed.reserve(entries.size());
    // The name is converted before emplace_back takes the entry over, as std::move by itself moves
    // nothing. Keeping the UTF-16 form beside the entry spares a conversion in each comparison.
    for (auto& entry : entries)
        keyed.emplace_back(codepage::FromUtf8(entry.displayName), std::move(entry));

    std::unique_ptr<UCollator, CollatorClose> collator;
    if (!IsCLocale(collationLocale)) {
        UErrorCode status = U_ZERO_ERROR;
        collator.reset(ucol_open(IcuLocale(collationLocale).c_str(), &status));
        // Without a collator for the locale, nameLess falls back to comparing code units.
        if (U_FAILURE(status))
            collator.reset();
    }
    auto nameLess = [&](const std::u16string& a, const std::u16string& b) {
        if (!collator)
            return a < b;
        return ucol_strcoll(collator.get(), a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                            static_cast<std::int32_t>(b.size())) == UCOL_LESS;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        // When the two differ, a goes first exactly if it is the folder, which keeps this a strict
        // order as stable_sort requires.
        if (layout.foldersFirst && a.second.folder != b.second.folder)
            return a.second.folder;
        return nameLess(a.first, b.first);
    });

    std::vector<PlasmaFolderEntry> sorted;
    sorted.reserve(keyed.size());
    for (auto& [name, entry] : keyed)
        sorted.push_back(std::move(entry));
    return sorted;
}

std::optional<PlacedItem> PlasmaCellItem(std::string key, const ScreenRect& area,
                                         std::int64_t column, std::int64_t row, std::int32_t width,
                                         std::int32_t height,
                                         const std::vector<ScreenRect>& screens)
{
    // The products are taken in 64 bits so that a large column or row does not overflow. The
    // screen test uses the cell's middle, not x: in column 0 of cells 96 wide at area.x 0, x is 48
    // - 50 = -2, though the middle at 48 may well be on a screen.
    const std::int64_t x = std::int64_t{area.x} + column * width + width / 2 - kIconAnchorOffset;
    const std::int64_t y = std::int64_t{area.y} + row * height;
    const auto p = icon_positions::OnAScreen(x + kIconAnchorOffset, y, screens);
    if (!p)
        return std::nullopt;
    return PlacedItem{std::move(key), static_cast<std::int32_t>(x), p->second};
}

std::vector<PlacedItem> PlacePlasmaEntries(const std::vector<PlasmaFolderEntry>& sorted,
                                           const PlasmaCell& cell, const ScreenRect& area,
                                           const std::vector<ScreenRect>& screens)
{
    // Both sides are divisors below.
    if (cell.width <= 0 || cell.height <= 0)
        return {};
    const std::int64_t columns = area.width / cell.width;
    const std::int64_t rows = area.height / cell.height;
    std::vector<PlacedItem> items;
    for (std::size_t n = 0; n < sorted.size() && columns > 0; ++n) {
        const std::int64_t row = static_cast<std::int64_t>(n) / columns;
        const std::int64_t column = static_cast<std::int64_t>(n) % columns;
        // Rows fill in order, so all later entries would be out of the area as well.
        if (row >= rows)
            break;
        if (auto item =
                PlasmaCellItem(sorted[n].key, area, column, row, cell.width, cell.height, screens))
            items.push_back(std::move(*item));
    }
    return items;
}

std::string SessionLocale(const char* lcAll, const char* category, const char* lang)
{
    for (const char* value : {lcAll, category, lang})
        if (value && *value)
            return value;
    return {};
}

bool IsPlasmaSession(std::string_view currentDesktop)
{
    // Compares whole elements: "a:KDE" gives "a", then "KDE", which matches, while "KDE5" would
    // not.
    while (!currentDesktop.empty()) {
        const auto end = currentDesktop.find(':');
        if (currentDesktop.substr(0, end) == "KDE")
            return true;
        if (end == std::string_view::npos)
            break;
        currentDesktop.remove_prefix(end + 1);
    }
    return false;
}

} // namespace desktop

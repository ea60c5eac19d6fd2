#include "platform/codepage/Utf8.h"
#include "platform/desktop/IconPositionParts.h"
#include "platform/desktop/IconPositions.h"
#include "platform/desktop/KeyFile.h"

#include <algorithm>
#include <cctype>

// PCManFM-Qt's desktop-items-<monitor>.conf, in QSettings' form.

namespace desktop {

using icon_positions::HexValue;
using icon_positions::IntegerPair;
using icon_positions::OnMonitor;
using icon_positions::Point;

namespace {

// QSettings' form of a QPoint: "@Point(x y)".
std::optional<Point> SettingsPoint(std::string_view value)
{
    constexpr std::string_view prefix = "@Point(";
    if (!value.starts_with(prefix) || !value.ends_with(')'))
        return std::nullopt;
    return IntegerPair(value.substr(prefix.size(), value.size() - prefix.size() - 1), ' ');
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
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

} // namespace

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
        auto p = OnMonitor(point->first, point->second, screens, monitor);
        auto name = SettingsGroupName(group.name);
        if (p && name)
            items.push_back({*name, p->first, p->second});
    }
    return items;
}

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
        bool wide = i + 1 < key.size() && key[i + 1] == 'U';
        std::size_t first = i + (wide ? 2 : 1);
        std::size_t digits = wide ? 4 : 2;
        auto value =
            first + digits <= key.size() ? HexValue(key.substr(first, digits)) : std::nullopt;
        if (!value) {
            ++i; // a '%' that starts no escape stands for itself
            continue;
        }
        flush(i);
        out += static_cast<char16_t>(*value);
        plain = i = first + digits;
    }
    flush(key.size());
    return codepage::ToUtf8(out);
}

} // namespace desktop

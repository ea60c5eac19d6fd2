#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a balloon's title and text become on their way to the desktop. Plain logic.
namespace balloon {

// The notification area keeps at most this many code units of a balloon's title and text.
inline constexpr std::size_t kTitleUnits = 63;
inline constexpr std::size_t kTextUnits = 255;

// Where the balloon is shown.
enum class Route
{
    // Qt's own balloon beside an XEmbed tray icon: plain text.
    TrayBalloon,
    // A desktop notification service (a StatusNotifier tray) that reads markup in the body, as
    // the notification services of the common desktops do, or that could not be asked.
    NotificationWithBodyMarkup,
    // A notification service that says it shows the body as it is.
    NotificationWithPlainBody,
};

struct Texts
{
    std::u16string title;
    std::u16string text;

    bool operator==(const Texts&) const = default;
};

// The body text written in the notification markup so that it reads as the text itself: '&',
// '<' and '>' as entities.
std::u16string EscapedForMarkup(std::u16string_view text);

// A title with its markup characters ('&', '<', '>') in their full-width forms. The
// notification services differ about titles: some read markup in them, others show an entity as
// it is; the full-width forms read as the text on both.
std::u16string WithoutMarkupCharacters(std::u16string_view text);

// The title and the text as they go to the route: cut to kTitleUnits and kTextUnits first, so
// that no cut falls inside an entity, then made safe for the route's markup.
Texts ForRoute(std::u16string_view title, std::u16string_view text, Route route);

} // namespace balloon

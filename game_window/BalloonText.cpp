/*
 * Cuts a balloon's title and text to their limits, then makes them fit the route that shows them.
 * ForRoute chooses for each part between escaping, look-alike characters and leaving it as it is.
 */
#include "game_window/BalloonText.h"

namespace balloon {

std::u16string EscapedForMarkup(std::u16string_view text)
{
    std::u16string out;
    // A lower bound only: each replaced character grows, & to five units.
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == u'>')
            out += u"&gt;";
        else
            out += c;
    }
    return out;
}

std::u16string WithoutMarkupCharacters(std::u16string_view text)
{
    // Each replacement is one unit for one, so the length stays within the title's limit.
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c == u'&')
            c = u'＆';
        else if (c == u'<')
            c = u'＜';
        else if (c == u'>')
            c = u'＞';
    }
    return out;
}

Texts ForRoute(std::u16string_view title, std::u16string_view text, Route route)
{
    // Cutting comes before escaping, so an entity is never split; the escaped text may therefore
    // exceed kTextUnits.
    title = title.substr(0, kTitleUnits);
    text = text.substr(0, kTextUnits);
    switch (route) {
    case Route::NotificationWithBodyMarkup:
        return {WithoutMarkupCharacters(title), EscapedForMarkup(text)};
    case Route::NotificationWithPlainBody:
        return {WithoutMarkupCharacters(title), std::u16string(text)};
    case Route::TrayBalloon:
        break;
    }
    return {std::u16string(title), std::u16string(text)};
}

} // namespace balloon

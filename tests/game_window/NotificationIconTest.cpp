/*
 * Checks that a web notification's tag picks the same balloon icon as a "showTip" message's
 * number. Each row takes two paths to a BalloonFlags value: the tag through balloon::FlagsForTag,
 * the number as encoded bytes through localserver::HandleMessage. The two must agree, and
 * TTrayIcon::MessageIconFor must then turn the flags into the row's Qt icon.
 */
#include "game_window/NotificationIcon.h"

#include "game_window/TTrayIcon.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using localserver::BalloonFlags;

// A "showTip" with the icon number as a page's plug-in sends it: UTF-16 little-endian.
std::string ShowTipBytes(int iconNumber)
{
    // The number becomes a single character, so only 0 to 9 work: 3 gives "showTip#t#x#3".
    const std::u16string command = u"showTip#t#x#" + std::u16string(1, u'0' + iconNumber);
    std::string bytes;
    for (const char16_t unit : command) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The icon "showTip" sets for the number.
std::optional<BalloonFlags> ShowTipFlags(int iconNumber)
{
    const auto effects = localserver::HandleMessage(
        localserver::ServerRole::GameWindow, ShowTipBytes(iconNumber), [] { return 1; }, false);
    // Takes the first flags step; with none the result is nullopt, which equals no real flags, so
    // the comparison fails.
    for (const auto& step : effects.balloon)
        if (const auto* flags = std::get_if<localserver::SetBalloonFlags>(&step))
            return flags->flags;
    return std::nullopt;
}

TEST(NotificationIcon, TagsChooseTheIconsAsShowTipsNumbersDo)
{
    // Only the exact lower-case words choose another icon; even the tag "3" stays Information,
    // though showTip's 3 is Critical.
    const struct
    {
        const char* name;
        std::u16string tag;
        int showTipNumber;
        QSystemTrayIcon::MessageIcon icon;
    } cases[] = {
        {"Info", u"info", 1, QSystemTrayIcon::Information},
        {"Warning", u"warning", 2, QSystemTrayIcon::Warning},
        {"Error", u"error", 3, QSystemTrayIcon::Critical},
        {"NoTag", u"", 1, QSystemTrayIcon::Information},
        {"OtherTag", u"level-2", 1, QSystemTrayIcon::Information},
        {"NoneIsNoTagWord", u"none", 1, QSystemTrayIcon::Information},
        {"TagInCapitals", u"Warning", 1, QSystemTrayIcon::Information},
        {"TagWithBlanks", u" error", 1, QSystemTrayIcon::Information},
        {"ShowTipsNumberAsTag", u"3", 1, QSystemTrayIcon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const BalloonFlags flags = balloon::FlagsForTag(c.tag);
        EXPECT_EQ(std::optional(flags), ShowTipFlags(c.showTipNumber));
        EXPECT_EQ(TTrayIcon::MessageIconFor(flags), c.icon);
    }
}

} // namespace

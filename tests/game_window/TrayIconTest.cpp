/*
 * Checks, pair by pair, that balloon flags turn into Qt's message icons, with bfError becoming
 * Critical; the mapping is called on the class itself, so the test needs no tray icon object.
 */
#include "game_window/TTrayIcon.h"

#include <gtest/gtest.h>

namespace {

using localserver::BalloonFlags;

TEST(TrayIcon, BalloonFlagsMapToTheTraysIcons)
{
    const struct
    {
        const char* name;
        BalloonFlags flags;
        QSystemTrayIcon::MessageIcon icon;
    } cases[] = {
        {"None", BalloonFlags::bfNone, QSystemTrayIcon::NoIcon},
        {"Info", BalloonFlags::bfInfo, QSystemTrayIcon::Information},
        {"Warning", BalloonFlags::bfWarning, QSystemTrayIcon::Warning},
        {"Error", BalloonFlags::bfError, QSystemTrayIcon::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TTrayIcon::MessageIconFor(c.flags), c.icon);
    }
}

} // namespace

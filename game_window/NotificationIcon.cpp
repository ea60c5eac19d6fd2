/*
 * Maps a notification's tag to balloon flags by exact, case-sensitive comparison, with information
 * as the fallback.
 */
#include "game_window/NotificationIcon.h"

namespace balloon {

localserver::BalloonFlags FlagsForTag(std::u16string_view tag)
{
    if (tag == u"warning")
        return localserver::BalloonFlags::bfWarning;
    if (tag == u"error")
        return localserver::BalloonFlags::bfError;
    return localserver::BalloonFlags::bfInfo;
}

} // namespace balloon

#pragma once

#include "localserver/CommandProtocol.h"

#include <string_view>

// Which balloon icon a web page's notification gets. Plain logic.
namespace balloon {

// The icon for a notification's tag, as "showTip"'s icon numbers choose them: "info" the
// information icon (as 1), "warning" the warning icon (2), "error" the error icon (3), compared
// exactly. Any other tag, the empty one included, gets the information icon.
localserver::BalloonFlags FlagsForTag(std::u16string_view tag);

} // namespace balloon

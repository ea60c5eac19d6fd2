#pragma once

// Resource paths of the windows' pictures and button skins, which the library korvalin_assets
// embeds. Each skinned button's three skins are given as its window's layout pairs them.
namespace assets {

struct SkinSet
{
    const char* normal;
    const char* over;
    const char* down;
};

inline constexpr const char* kAppIcon = ":/assets/app/icon.png"; // 128 x 128, 32 bits

namespace launcher {
inline constexpr const char* kFrame = ":/assets/launcher/frame.png";   // Image1, 1280 x 800
inline constexpr const char* kNotice = ":/assets/launcher/notice.png"; // Image2, 424 x 37
// The link buttons, 82 x 25, three different pictures each.
inline constexpr SkinSet kOfficialSite{":/assets/launcher/link-official-normal.png",
                                       ":/assets/launcher/link-official-hover.png",
                                       ":/assets/launcher/link-official-pressed.png"};
inline constexpr SkinSet kTopUp{":/assets/launcher/link-topup-normal.png",
                                ":/assets/launcher/link-topup-hover.png",
                                ":/assets/launcher/link-topup-pressed.png"};
inline constexpr SkinSet kService{":/assets/launcher/link-service-normal.png",
                                  ":/assets/launcher/link-service-hover.png",
                                  ":/assets/launcher/link-service-pressed.png"};
inline constexpr SkinSet kForum{":/assets/launcher/link-forum-normal.png",
                                ":/assets/launcher/link-forum-hover.png",
                                ":/assets/launcher/link-forum-pressed.png"};
// Close 30 x 30 and minimise 26 x 26: hover and pressed are one picture.
inline constexpr SkinSet kClose{":/assets/launcher/close-normal.png",
                                ":/assets/launcher/close-hover.png",
                                ":/assets/launcher/close-hover.png"};
inline constexpr SkinSet kMinimise{":/assets/launcher/minimise-normal.png",
                                   ":/assets/launcher/minimise-hover.png",
                                   ":/assets/launcher/minimise-hover.png"};
// Clear cache, 91 x 28 JPEG pictures for a 115 x 28 control: normal and pressed are one.
inline constexpr SkinSet kClearCache{":/assets/launcher/clear-cache-normal.jpg",
                                     ":/assets/launcher/clear-cache-hover.jpg",
                                     ":/assets/launcher/clear-cache-normal.jpg"};
} // namespace launcher

// The game window's title bar. Every button's pressed picture is its normal one.
namespace game {
inline constexpr const char* kTitleBar = ":/assets/game/titlebar.jpg";            // 1490 x 58
inline constexpr const char* kTitleBarRight = ":/assets/game/titlebar-right.jpg"; // 430 x 58
inline constexpr const char* kLogo = ":/assets/game/logo.png";                    // 129 x 51
// 32 x 27 PNGs: a cross, two overlapping windows, a bar.
inline constexpr SkinSet kClose{":/assets/game/close-normal.png", ":/assets/game/close-hover.png",
                                ":/assets/game/close-normal.png"};
inline constexpr SkinSet kSizeToggle{":/assets/game/restore-normal.png",
                                     ":/assets/game/restore-hover.png",
                                     ":/assets/game/restore-normal.png"};
inline constexpr SkinSet kMinimise{":/assets/game/minimise-normal.png",
                                   ":/assets/game/minimise-hover.png",
                                   ":/assets/game/minimise-normal.png"};
// JPEGs, 20 high: hide 76, refresh 81, change server 56 wide.
inline constexpr SkinSet kHide{":/assets/game/hide-normal.jpg", ":/assets/game/hide-hover.jpg",
                               ":/assets/game/hide-normal.jpg"};
inline constexpr SkinSet kRefresh{":/assets/game/refresh-normal.jpg",
                                  ":/assets/game/refresh-hover.jpg",
                                  ":/assets/game/refresh-normal.jpg"};
inline constexpr SkinSet kChangeServer{":/assets/game/change-server-normal.jpg",
                                       ":/assets/game/change-server-hover.jpg",
                                       ":/assets/game/change-server-normal.jpg"};
} // namespace game

// The close-tip window.
namespace tip {
inline constexpr const char* kBanner = ":/assets/tip/banner.png";                   // 280 x 66
inline constexpr const char* kArrowUpLeft = ":/assets/tip/arrow-up-left.png";       // 62 x 43
inline constexpr const char* kArrowUpRight = ":/assets/tip/arrow-up-right.png";     // 45 x 59
inline constexpr const char* kArrowDownRight = ":/assets/tip/arrow-down-right.png"; // 67 x 43
inline constexpr const char* kArrowDownLeft = ":/assets/tip/arrow-down-left.png";   // 49 x 57
// 35 x 34; the pressed picture is the normal one.
inline constexpr SkinSet kClose{":/assets/tip/close-normal.png", ":/assets/tip/close-hover.png",
                                ":/assets/tip/close-normal.png"};
} // namespace tip

} // namespace assets

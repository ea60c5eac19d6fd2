#pragma once

#include "TipOnScreen.h"
#include "support/PrivateHome.h"
#include "support/PrivateSessionBus.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

// What the quit tests beside a real desktop icon manager share: a home of their own with a
// runtime folder and a session bus of their own (the manager's accessibility bus starts on it
// and ends with the test), the picture of the program's icon in a colour nothing else on the
// screen has, and the test's own look at the X server.
namespace tip_on_screen {

inline const QColor kIconColour(255, 0, 0);
inline const std::u16string kLabel = u"Korvalin 游戏";
inline const QSize kTipSize(350, 133);
// The managers draw the 48-pixel picture at 48 pixels or a little smaller.
inline constexpr int kSmallestPicture = 32;

// Where the icon's picture is drawn; nothing until it is drawn whole.
inline std::optional<QRect> DrawnPicture(XConnection& x)
{
    auto box = x.BoxOf(kIconColour);
    if (box && (box->width() < kSmallestPicture || box->height() < kSmallestPicture))
        return std::nullopt;
    return box;
}

template <class Param> class IconDesktopTest : public testing::TestWithParam<Param>
{
protected:
    // The home's runtime folder and session bus, named in its environment, and the icon's
    // picture in m_icon.
    void SetUp() override
    {
        const auto runtime = m_home.Root() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        m_home.Environment().Set("XDG_RUNTIME_DIR", runtime.string());
        m_bus = std::make_unique<PrivateSessionBus>();
        ASSERT_FALSE(m_bus->Address().empty()) << "no dbus-daemon";
        m_home.Environment().Set("DBUS_SESSION_BUS_ADDRESS", m_bus->Address());

        m_icon = m_home.Root() / "red.png";
        QImage red(48, 48, QImage::Format_RGB32);
        red.fill(kIconColour);
        ASSERT_TRUE(red.save(QString::fromStdString(m_icon.string())));
    }

    PrivateHome m_home;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::filesystem::path m_icon;
    XConnection m_x;
};

} // namespace tip_on_screen

#include "window_common/YesNoBox.h"

#include "support/CaseName.h"
#include "support/QtTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct DesktopCase
{
    const char* name;
    const char* currentDesktop; // XDG_CURRENT_DESKTOP as the session sets it
    bool noFirst;               // the theme lays the buttons out GNOME-style: No, then Yes

    friend void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }
};

// Each case in a process of its own: Qt reads the desktop once, when the application starts.
class YesNoBoxTest : public testing::TestWithParam<DesktopCase>
{
protected:
    void SetUp() override
    {
        qputenv("XDG_CURRENT_DESKTOP", GetParam().currentDesktop);
        m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_arg0[16] = "yes_no_box_test";
    char* m_argv[2] = {m_arg0, nullptr};
    std::unique_ptr<QApplication> m_app;
};

// Return, typed through the X server into the box, answers Yes whatever the button order.
TEST_P(YesNoBoxTest, ReturnAnswersYes)
{
    const auto box = NewYesNoBox(nullptr, QStringLiteral("确认"), QStringLiteral("确定？"));
    box->open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    QAbstractButton* yes = box->button(QMessageBox::Yes);
    QAbstractButton* no = box->button(QMessageBox::No);
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(no->x() < yes->x(), GetParam().noFirst) << "the theme's order under test";
    EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), yes);

    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool is missing";
    ASSERT_TRUE(WaitUntil([&] { return box->clickedButton() != nullptr; }));
    EXPECT_EQ(box->clickedButton(), yes);
    EXPECT_EQ(box->result(), QMessageBox::Yes);
    EXPECT_TRUE(WaitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
}

const DesktopCase kDesktopCases[] = {
    {"Gnome", "GNOME", true},
    {"Cinnamon", "X-Cinnamon", true},
    {"Xfce", "XFCE", true},
    {"Kde", "KDE", false},
};

INSTANTIATE_TEST_SUITE_P(Desktops, YesNoBoxTest, testing::ValuesIn(kDesktopCases), CaseName());

} // namespace

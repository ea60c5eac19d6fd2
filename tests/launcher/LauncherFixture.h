#pragma once

#include "LauncherTestSupport.h"
#include "platform/desktop/FakeDesktopServices.h"
#include "support/LocalHttpServer.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

class QWidget;
class TForm1;

namespace launcher_test {

inline const QString kBlank = QStringLiteral("about:blank");
// The default build's resource host.
inline const QString kResourceHost = QStringLiteral("http://127.0.0.1:%1").arg(KORVALIN_DEMO_PORT);
// Other programs on the machine (another checkout's tests, a demo) may hold its port a while.
inline constexpr int kResourcePortWait = 120000;

// The launcher in the X session of scripts/xsession.sh (openbox, no compositor), created as
// start-up creates it, with shell services that record what they are asked. One test per
// process: the engine starts once in each. Form1 and Form2, where a test makes it, go at the end.
class LauncherWindow : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the launcher with `beforeCreate` run between its construction and its FormCreate,
    // shows it and waits until it is on the screen.
    TForm1& Open(const std::function<void()>& beforeCreate = {},
                 desktop::DesktopServices* services = nullptr);
    // The launcher in its manual address mode.
    TForm1& OpenManual();

    // A local web server of the test's own, made when first asked for.
    LocalHttpServer& Server();
    QString At(const QString& path) { return Server().Address(path); }

    // The demo site where the build expects the resource host, logging into the test's home;
    // none if the port stays taken.
    std::unique_ptr<DemoSite> DemoSiteOnTheResourceHost();

    // Navigates the launcher's browser and waits until a document at the address completes.
    ::testing::AssertionResult NavigateAndWait(const QString& address);

    // A point of a control on the screen, by default its centre.
    static QPoint OnScreen(QWidget* widget, QPoint at = {-1, -1});

    PrivateHome m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<desktop::FakeDesktopServices> m_fake;
    std::unique_ptr<LocalHttpServer> m_server;
    // What the launcher's browser reported, in order.
    QStringList m_navigated;
    QStringList m_completed;
};

} // namespace launcher_test

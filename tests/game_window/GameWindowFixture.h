#pragma once

#include "browser/LocalHttpServer.h"
#include "game_window/PortalWindow.h"
#include "game_window/VezezGameForm.h"
#include "platform/desktop/FakeDesktopServices.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// The launcher as the game window's way back sees it.
class FakePortal : public PortalWindow
{
public:
    void ShowPortalWindow() override { calls.push_back("ShowPortalWindow"); }
    void LoadPortal() override { calls.push_back("LoadPortal"); }

    std::vector<std::string> calls;
};

// Runs the event loop until the condition holds; false if it does not within the time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// One game window in a real X session, in a private profile, with a page server on loopback.
// The engine starts once per process, so every test of this fixture runs in a process of its own.
class GameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString At(const QString& path) const { return m_http->Address(path); }
    void Serve(const QByteArray& path, const QString& head, const QString& body);
    // Starts the game at the address and waits until its document has completed.
    ::testing::AssertionResult StartAndWait(const QString& address);
    // The debug lines the window wrote, as UTF-8.
    std::vector<std::string> DebugLines() const;

    QTemporaryDir m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<LocalHttpServer> m_http;
    std::unique_ptr<desktop::FakeDesktopServices> m_services;
    FakePortal m_portal;
    std::unique_ptr<TForm2> m_window;
};

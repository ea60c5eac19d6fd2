#pragma once

#include "browser/EngineSession.h"
#include "game_window/VezezGameForm.h"
#include "platform/desktop/FakeDesktopServices.h"
#include "support/LocalHttpServer.h"
#include "support/QtTestSupport.h"
#include "window_common/PortalWindow.h"

#include <QApplication>
#include <QEvent>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

void PrintTo(const QRect& rect, std::ostream* out);

// The launcher as the game window's way back sees it: a plain window of its own, so that keys
// can reach the process while the game window is hidden.
class FakePortal : public PortalWindow
{
public:
    void ShowPortalWindow() override;
    void LoadPortal() override { calls.push_back("LoadPortal"); }
    void SetGameWindow(GameWindow* game) override { gameWindow = game; }

    std::vector<std::string> calls;
    GameWindow* gameWindow = nullptr;
    std::unique_ptr<QWidget> window;
};

// Counts the events of one type that a widget receives.
class EventCounter : public QObject
{
public:
    EventCounter(QObject* target, QEvent::Type type);
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QEvent::Type m_type;
};

// The mouse events every widget of the process receives, for a failure message to tell where
// a press or a release went.
class MouseLog : public QObject
{
public:
    // names: what the lines call these receivers; the rest go by their class.
    explicit MouseLog(std::vector<std::pair<const QObject*, std::string>> names);
    ~MouseLog() override;
    // One line per event: its type, the receiver, the screen point and the buttons held.
    std::string Text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<std::pair<const QObject*, std::string>> m_names;
    std::vector<std::string> m_lines;
};

// Runs xdotool with the arguments and waits for it: real input through the X server.
void Xdo(const QStringList& arguments);
// The point of a widget, in screen pixels.
QPoint ScreenPoint(const QWidget& widget, QPoint local);

// The texts of the balloon Qt draws for a tray icon, empty while none is shown.
QStringList BalloonTexts();

// A page that records what reaches it: window.seen.keys (key names, "Control+n" style),
// window.seen.buttons (mousedown buttons) and window.seen.menus (contextmenu events).
QString RecordingScript();

// One game window in a real X session, in a private profile, with a page server on loopback.
// The engine starts once per process, so every test of this fixture runs in a process of its own.
class GameWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString At(const QString& path) const { return m_http->Address(path); }
    void Serve(const QByteArray& path, const QString& head, const QString& body);
    // Serves a recording page with the title at the path.
    void ServeRecordingPage(const QByteArray& path, const QString& title = QStringLiteral("Game"));
    // Shows the window as the launcher does, starts the game at the address and waits until its
    // document has completed.
    ::testing::AssertionResult StartAndWait(const QString& address);
    // Gives the window the keyboard focus and waits until the page has it.
    ::testing::AssertionResult FocusPage();
    // The value of a JavaScript expression in the game page.
    QVariant Evaluate(const QString& expression);
    // The number of documents completed at the address since the window was made.
    int Completed(const QString& address) const { return m_completed.count(address); }
    // The debug lines the window wrote.
    QStringList DebugLines() const;

    EngineSession m_engine{"game_window_test"};
    LocalHttpServer* m_http = nullptr;
    std::unique_ptr<desktop::FakeDesktopServices> m_services;
    FakePortal m_portal;
    std::unique_ptr<TForm2> m_window;
    QStringList m_completed;
};

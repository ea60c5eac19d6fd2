#pragma once

#include "support/QtTestSupport.h"

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the launcher's desktop tests share: waiting on the event loop, the pointer through
// xdotool, a look at the screen, loopback sockets and the bundled demo site.
namespace launcher_test {

using ::WaitUntil;

// Runs xdotool with the arguments; true when it succeeded.
bool Xdo(const QStringList& arguments);
bool ClickAt(QPoint global, int button = 1);

// Where the X server shows a window's top-left corner, as the window manager has placed it.
QPoint XPosition(unsigned long window);

// The colour the screen shows at a point.
QColor ScreenPixel(QPoint global);

// Whether something accepts connections on 127.0.0.1 at the port.
bool Listening(std::uint16_t port);
// A port that was free a moment ago.
std::uint16_t FreePort();

// Text as UTF-16 little-endian bytes, the form of the loopback commands.
std::string Utf16(std::u16string_view text);

// A blocking client of a loopback port.
class Client
{
public:
    explicit Client(std::uint16_t port);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(std::string_view bytes);

private:
    int m_fd = -1;
};

// demo/serve.py on the given port (0: one the system picks), logging its requests; stopped
// when the object goes.
class DemoSite
{
public:
    explicit DemoSite(std::uint16_t port, const QString& logFile);
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // The port it serves on; 0 when it did not start.
    std::uint16_t Port() const { return m_port; }
    // The requests so far, one "METHOD PATH" each.
    QStringList Requests() const;

private:
    QProcess m_process;
    QString m_log;
    std::uint16_t m_port = 0;
};

} // namespace launcher_test

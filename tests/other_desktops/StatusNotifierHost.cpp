// A StatusNotifier tray for the desktop tests: the session bus's watcher, which items register
// with, and a host that shows each item as a small window at the bottom right of the screen, a
// panel's that reserves its strip of the screen's bottom edge, and asks the item to activate
// itself when that window is clicked, as the StatusNotifier panels of Xfce, MATE and KDE do; and
// the notification service such a desktop has, which takes the items' balloons and writes them,
// a line each, to the file KORVALIN_SNI_NOTIFICATIONS names (emptied at the start): "title |
// body" for one shown, "closed | title" for one its sender withdrew, "clicked | title" for one
// the player clicked. A notification that has the default action stands as a small window above
// the panel, titled "Notification", and a click on it invokes that action and takes it down, as
// the notification services of Xfce and MATE do. Started by
// scripts/xsession.sh when KORVALIN_TRAY is "sni". KORVALIN_SNI_HOST_PROGRAM, when set, is the
// process name it runs under, that of the desktop whose tray it stands for.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sys/prctl.h>
#include <xcb/xcb.h>

namespace {

constexpr int kSide = 24;

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// A panel's window: of the dock type, and the strip below its top kept free of other windows.
void MakePanel(QWidget& window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return;
    xcb_connection_t* c = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t dock = Atom(c, "_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &dock);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect at = window.geometry();
    // left, right, top, bottom, then the start and end of each along its edge.
    const std::uint32_t strut[12] = {0,
                                     0,
                                     0,
                                     std::uint32_t(screen.bottom() + 1 - at.top()),
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     std::uint32_t(at.left()),
                                     std::uint32_t(at.right())};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut);
    xcb_flush(c);
}

// One item on the tray: a click activates it, at the point clicked, as a host does.
class ItemWindow : public QWidget
{
public:
    ItemWindow(const QString& service, const QString& path, int index)
        : m_service(service), m_path(path)
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
        setWindowTitle(QStringLiteral("StatusNotifierItem ") + service);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        setGeometry(screen.right() - (index + 1) * (kSide + 4), screen.bottom() - kSide - 2, kSide,
                    kSide);
        MakePanel(*this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0xE0, 0x80, 0x20));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const QPoint at = event->globalPosition().toPoint();
        auto call = QDBusMessage::createMethodCall(m_service, m_path,
                                                   QStringLiteral("org.kde.StatusNotifierItem"),
                                                   QStringLiteral("Activate"));
        call << at.x() << at.y();
        QDBusConnection::sessionBus().asyncCall(call);
    }

private:
    QString m_service;
    QString m_path;
};

class Watcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ Items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ HostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

public:
    Watcher()
    {
        m_gone.setConnection(QDBusConnection::sessionBus());
        m_gone.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
        connect(&m_gone, &QDBusServiceWatcher::serviceUnregistered, this,
                [this](const QString& service) { Forget(service); });
    }

    QStringList Items() const
    {
        QStringList items;
        for (const auto& [key, window] : m_items)
            items << key;
        return items;
    }
    bool HostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

public slots:
    // An item names its service, or its object path on the caller's connection.
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message)
    {
        const bool isPath = serviceOrPath.startsWith(u'/');
        const QString service = isPath ? message.service() : serviceOrPath;
        const QString path = isPath ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        const QString key = service + path;
        if (m_items.count(key))
            return;
        auto window = std::make_unique<ItemWindow>(service, path, int(m_items.size()));
        window->show();
        m_items[key] = std::move(window);
        // Gone when its service goes, as a hidden tray icon's does, or with its connection.
        m_owners[key] = service;
        m_gone.addWatchedService(service);
        emit StatusNotifierItemRegistered(key);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    void Forget(const QString& owner)
    {
        for (auto it = m_owners.begin(); it != m_owners.end();) {
            if (it->second == owner) {
                m_items.erase(it->first);
                emit StatusNotifierItemUnregistered(it->first);
                it = m_owners.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::map<QString, std::unique_ptr<ItemWindow>> m_items;
    std::map<QString, QString> m_owners;
    QDBusServiceWatcher m_gone;
};

// One notification on the screen: a click on it is the player's on the notification itself.
class NotificationWindow : public QWidget
{
public:
    NotificationWindow(std::function<void()> clicked) : m_clicked(std::move(clicked))
    {
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::WindowDoesNotAcceptFocus);
        setWindowTitle(QStringLiteral("Notification"));
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        setGeometry(screen.right() - 300, screen.bottom() - kSide - 80, 280, 60);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), QColor(0x30, 0x30, 0x40));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_clicked();
    }

private:
    std::function<void()> m_clicked;
};

// The balloons of the StatusNotifier items.
class Notifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public slots:
    // As the notification services of the common desktops answer.
    QStringList GetCapabilities()
    {
        return {QStringLiteral("body"), QStringLiteral("body-markup")};
    }
    uint Notify(const QString& application, uint replaces, const QString& icon,
                const QString& summary, const QString& body, const QStringList& actions,
                const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(application);
        Q_UNUSED(icon);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        Write(summary, body);
        // The one it replaces goes, or a new one comes where it is gone already.
        const uint id = replaces && m_shown.count(replaces) ? replaces : ++m_last;
        m_shown[id] = summary;
        m_windows.erase(id);
        if (actions.contains(QStringLiteral("default"))) {
            auto window = std::make_unique<NotificationWindow>([this, id] { Clicked(id); });
            window->show();
            m_windows[id] = std::move(window);
        }
        return id;
    }
    void CloseNotification(uint id)
    {
        const auto shown = m_shown.find(id);
        if (shown == m_shown.end())
            return;
        Write(QStringLiteral("closed"), shown->second);
        End(id, 3);
    }

    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion)
    {
        vendor = QStringLiteral("korvalin tests");
        version = QStringLiteral("1");
        specVersion = QStringLiteral("1.2");
        return QStringLiteral("status_notifier_host");
    }

signals:
    void ActionInvoked(uint id, const QString& action);
    void NotificationClosed(uint id, uint reason);

private:
    void Clicked(uint id)
    {
        const auto shown = m_shown.find(id);
        if (shown == m_shown.end())
            return;
        Write(QStringLiteral("clicked"), shown->second);
        emit ActionInvoked(id, QStringLiteral("default"));
        End(id, 2);
    }
    // reason: 2 dismissed by the player, 3 closed by its sender.
    void End(uint id, uint reason)
    {
        m_shown.erase(id);
        // Not from inside the window's own event handler.
        if (auto window = m_windows.find(id); window != m_windows.end()) {
            window->second.release()->deleteLater();
            m_windows.erase(window);
        }
        emit NotificationClosed(id, reason);
    }

    static void Write(const QString& first, const QString& second)
    {
        if (const char* file = std::getenv("KORVALIN_SNI_NOTIFICATIONS")) {
            if (std::FILE* out = std::fopen(file, "a")) {
                std::fprintf(out, "%s | %s\n", first.toUtf8().constData(),
                             second.toUtf8().constData());
                std::fclose(out);
            }
        }
    }

    uint m_last = 0;
    // The notifications up, by id: their titles, and the windows of those that can be clicked.
    std::map<uint, QString> m_shown;
    std::map<uint, std::unique_ptr<NotificationWindow>> m_windows;
};

} // namespace

int main(int argc, char** argv)
{
    if (const char* program = std::getenv("KORVALIN_SNI_HOST_PROGRAM"))
        ::prctl(PR_SET_NAME, program, 0, 0, 0);
    QApplication app(argc, argv);
    if (const char* file = std::getenv("KORVALIN_SNI_NOTIFICATIONS"))
        if (std::FILE* out = std::fopen(file, "w"))
            std::fclose(out);
    auto bus = QDBusConnection::sessionBus();
    Notifications notifications;
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    Watcher watcher;
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    return app.exec();
}

#include "StatusNotifierHost.moc"

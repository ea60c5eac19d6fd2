#include "platform/desktop/AccessibilityBus.h"

#include "platform/desktop/AccessibleIcons.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kNullPath = QStringLiteral("/org/a11y/atspi/null");
// A desktop has far fewer icons; an accessible that claims more children is not asked for all.
constexpr int kMostChildren = 1000;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// The reply to a call, or nothing when it failed or came too late.
std::optional<QDBusMessage> Call(const QDBusConnection& connection, const QDBusMessage& call,
                                 Clock::time_point deadline)
{
    const int left = MillisecondsLeft(deadline);
    if (left <= 0)
        return std::nullopt;
    auto reply = connection.call(call, QDBus::Block, left);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply;
}

QDBusMessage PropertyCall(const QString& service, const QString& path, const QString& interface,
                          const QString& property)
{
    auto call = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << interface << property;
    return call;
}

// A reply's first value, with a property's variant unwrapped.
QVariant FirstValue(const QDBusMessage& reply)
{
    auto value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

std::optional<AccessibleRef> ReadReference(const QDBusArgument& argument)
{
    QString service;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> service >> path;
    argument.endStructure();
    if (service.isEmpty() || path.path().isEmpty() || path.path() == kNullPath)
        return std::nullopt;
    return AccessibleRef{service.toStdString(), path.path().toStdString()};
}

// Whether a D-Bus server listens on this socket and answers the first step of a connection in
// time. QtDBus gives a new connection far longer than the exit may wait.
bool AnswersInTime(const std::string& socketName, Clock::time_point deadline)
{
    sockaddr_un address{};
    if (socketName.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketName.data(), socketName.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketName.size() +
                                               (socketName.front() == '\0' ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    const std::string hello = std::string(1, '\0') + "AUTH EXTERNAL " + [] {
        static const char* hex = "0123456789abcdef";
        std::string text;
        for (char c : std::to_string(::geteuid()))
            text += {hex[(c >> 4) & 0xF], hex[c & 0xF]};
        return text;
    }() + "\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(hello.size())) {
        std::string reply;
        pollfd wait{fd, POLLIN, 0};
        while (reply.find("\r\n") == std::string::npos && reply.size() < 256) {
            const int left = MillisecondsLeft(deadline);
            if (left <= 0 || ::poll(&wait, 1, left) <= 0)
                break;
            char buffer[256];
            const auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break;
            if (n > 0)
                reply.append(buffer, static_cast<std::size_t>(n));
        }
        answered = reply.starts_with("OK ");
    }
    ::close(fd);
    return answered;
}

// The accessibility tree over a connection to the accessibility bus; every call ends by the
// deadline.
class BusAccessibleTree final : public AccessibleTree
{
public:
    BusAccessibleTree(QDBusConnection connection, Clock::time_point deadline)
        : m_bus(std::move(connection)), m_deadline(deadline)
    {
    }

    // The calls asked ahead and never needed are let end first, by the deadline at the latest:
    // QtDBus does not survive a reply still on its way when the connection goes.
    ~BusAccessibleTree() override
    {
        for (auto& [question, call] : m_asked)
            call.waitForFinished();
    }

    std::vector<AccessibleRef> Applications() override
    {
        const auto reply =
            Call(m_bus,
                 QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                QStringLiteral("/org/a11y/atspi/accessible/root"),
                                                kAccessible, QStringLiteral("GetChildren")),
                 m_deadline);
        std::vector<AccessibleRef> applications;
        if (!reply)
            return applications;
        const auto list = reply->arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd())
            if (auto application = ReadReference(list))
                applications.push_back(std::move(*application));
        list.endArray();
        return applications;
    }

    std::optional<std::u16string> Name(const AccessibleRef& accessible) override
    {
        const auto reply = Answer(accessible, Question::Name);
        if (!reply)
            return std::nullopt;
        return FirstValue(*reply).toString().toStdU16String();
    }

    std::optional<std::uint32_t> Role(const AccessibleRef& accessible) override
    {
        const auto reply = Answer(accessible, Question::Role);
        if (!reply)
            return std::nullopt;
        bool ok = false;
        const auto role = reply->arguments().constFirst().toUInt(&ok);
        return ok ? std::optional(role) : std::nullopt;
    }

    // ChildCount and GetChildAtIndex, asked all at once: GTK's GetChildren leaves out the
    // children it has not yet made accessibles for. What the walk asks of each child next is
    // asked at once too.
    std::optional<std::vector<AccessibleRef>> Children(const AccessibleRef& accessible) override
    {
        const auto reply = Answer(accessible, Question::ChildCount);
        if (!reply)
            return std::nullopt;
        const int count = std::min(FirstValue(*reply).toInt(), kMostChildren);
        // A call given no time at all would wait QtDBus's own, far longer, timeout.
        std::vector<QDBusPendingCall> calls;
        for (int i = 0, left = MillisecondsLeft(m_deadline); i < count && left > 0;
             ++i, left = MillisecondsLeft(m_deadline)) {
            auto call = Method(accessible, kAccessible, "GetChildAtIndex");
            call << i;
            calls.push_back(m_bus.asyncCall(call, left));
        }
        std::vector<AccessibleRef> children;
        for (auto& call : calls) {
            call.waitForFinished();
            const auto answer = call.reply();
            if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
                continue;
            if (auto child = ReadReference(answer.arguments().constFirst().value<QDBusArgument>()))
                children.push_back(std::move(*child));
        }
        for (const auto& child : children)
            for (auto question : {Question::Role, Question::Name, Question::ChildCount}) {
                const int left = MillisecondsLeft(m_deadline);
                if (left <= 0)
                    return children;
                m_asked.insert_or_assign({child.service, child.path, question},
                                         m_bus.asyncCall(Message(child, question), left));
            }
        return children;
    }

    std::optional<ScreenRect> Extents(const AccessibleRef& accessible) override
    {
        auto call = Method(accessible, QStringLiteral("org.a11y.atspi.Component"), "GetExtents");
        call << std::uint32_t{0}; // ATSPI_COORD_TYPE_SCREEN
        const auto reply = Call(m_bus, call, m_deadline);
        if (!reply)
            return std::nullopt;
        const auto box = reply->arguments().constFirst().value<QDBusArgument>();
        ScreenRect extents;
        box.beginStructure();
        box >> extents.x >> extents.y >> extents.width >> extents.height;
        box.endStructure();
        return extents;
    }

    bool Expired() const override { return MillisecondsLeft(m_deadline) <= 0; }

private:
    // The questions asked ahead of the walk.
    enum class Question
    {
        Role,
        Name,
        ChildCount,
    };

    static QDBusMessage Message(const AccessibleRef& a, Question question)
    {
        switch (question) {
        case Question::Role:
            return Method(a, kAccessible, "GetRole");
        case Question::Name:
            return PropertyCall(Service(a), Path(a), kAccessible, QStringLiteral("Name"));
        case Question::ChildCount:
            break;
        }
        return PropertyCall(Service(a), Path(a), kAccessible, QStringLiteral("ChildCount"));
    }

    // The reply to the question, from the call asked ahead where there is one.
    std::optional<QDBusMessage> Answer(const AccessibleRef& a, Question question)
    {
        const auto asked = m_asked.find({a.service, a.path, question});
        if (asked == m_asked.end())
            return Call(m_bus, Message(a, question), m_deadline);
        auto call = asked->second;
        m_asked.erase(asked);
        call.waitForFinished(); // asked with the time that was left then, so it ends by the
                                // deadline
        auto reply = call.reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return std::nullopt;
        return reply;
    }

    static QString Service(const AccessibleRef& a) { return QString::fromStdString(a.service); }
    static QString Path(const AccessibleRef& a) { return QString::fromStdString(a.path); }
    static QDBusMessage Method(const AccessibleRef& a, const QString& interface, const char* method)
    {
        return QDBusMessage::createMethodCall(Service(a), Path(a), interface,
                                              QString::fromLatin1(method));
    }

    QDBusConnection m_bus;
    Clock::time_point m_deadline;
    std::map<std::tuple<std::string, std::string, Question>, QDBusPendingCall> m_asked;
};

// The accessibility bus's address, when someone provides that bus on the session bus. Asking
// for it of nobody would start a bus that no icon manager has joined.
std::optional<QString> AccessibilityBusAddress(Clock::time_point deadline)
{
    const auto session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return std::nullopt;
    const QString name = QStringLiteral("org.a11y.Bus");
    auto ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << name;
    const auto owned = Call(session, ask, deadline);
    if (!owned || !owned->arguments().constFirst().toBool())
        return std::nullopt;
    const auto reply = Call(session,
                            QDBusMessage::createMethodCall(name, QStringLiteral("/org/a11y/bus"),
                                                           name, QStringLiteral("GetAddress")),
                            deadline);
    if (!reply)
        return std::nullopt;
    return reply->arguments().constFirst().toString();
}

} // namespace

std::vector<DesktopIcon> AccessibleDesktopIcons(const std::vector<ScreenRect>& screens,
                                                std::chrono::milliseconds budget)
{
    const auto deadline = Clock::now() + budget;
    if (screens.empty())
        return {};
    const auto address = AccessibilityBusAddress(deadline);
    if (!address)
        return {};
    const auto socket = UnixSocketOfBusAddress(address->toStdString());
    if (!socket || !AnswersInTime(*socket, deadline))
        return {};

    const QString name = QStringLiteral("korvalin-accessibility");
    std::vector<DesktopIcon> icons;
    {
        auto bus = QDBusConnection::connectToBus(*address, name);
        if (bus.isConnected()) {
            BusAccessibleTree tree(bus, deadline);
            icons = FindAccessibleIcons(tree, screens);
        }
    }
    QDBusConnection::disconnectFromBus(name);
    return icons;
}

} // namespace desktop

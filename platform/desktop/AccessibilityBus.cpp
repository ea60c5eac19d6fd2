#include "platform/desktop/AccessibilityBus.h"

#include "platform/codepage/Utf8.h"
#include "platform/desktop/AccessibleIcons.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dbus/dbus.h>
#include <map>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <tuple>
#include <unistd.h>

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
constexpr const char* kNullPath = "/org/a11y/atspi/null";
// A desktop has far fewer icons; an accessible that claims more children is not asked for all.
constexpr int kMostChildren = 1000;
// Far more than any answer the search asks for; a bus that sends more is not read further.
constexpr long kMostReceived = 4L << 20;

int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// Whether a D-Bus server listens on this socket and answers the first step of a connection in
// time. libdbus connects to a socket without a time limit.
bool AnswersInTime(const std::string& socketName, Clock::time_point deadline)
{
    sockaddr_un address{};
    if (socketName.empty() || socketName.size() >= sizeof address.sun_path)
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

struct MessageUnref
{
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// A call on its way; dropped before its answer, it is cancelled.
struct PendingUnref
{
    void operator()(DBusPendingCall* p) const
    {
        dbus_pending_call_cancel(p);
        dbus_pending_call_unref(p);
    }
};
using Pending = std::shared_ptr<DBusPendingCall>;

Message MethodCall(const std::string& service, const std::string& path, const char* interface,
                   const char* method)
{
    return Message(dbus_message_new_method_call(service.c_str(), path.c_str(), interface, method));
}

Message PropertyCall(const AccessibleRef& a, const char* property)
{
    auto call = MethodCall(a.service, a.path, kProperties, "Get");
    const char* interface = kAccessible;
    if (call)
        dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING,
                                 &property, DBUS_TYPE_INVALID);
    return call;
}

// A private connection to one bus, whose every wait ends by the deadline, and which is closed
// whatever state it was left in: a bus that stops answering halfway is simply let go.
class BusConnection
{
public:
    // Nothing when no bus answers at the address in time. The connection says Hello at once
    // and goes on without waiting for the answer: the bus takes the calls after it in order.
    static std::unique_ptr<BusConnection> Open(const std::string& address,
                                               Clock::time_point deadline)
    {
        const auto socket = UnixSocketOfBusAddress(address);
        if (!socket || !AnswersInTime(*socket, deadline))
            return nullptr;
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
        dbus_error_free(&error);
        if (!connection)
            return nullptr;
        auto bus = std::unique_ptr<BusConnection>(new BusConnection(connection, deadline));
        if (!bus->Ask(Message(dbus_message_new_method_call(
                "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello"))))
            return nullptr;
        return bus;
    }

    ~BusConnection()
    {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    // Sends the call; its answer is waited for with Answer(). Nothing when there is no time left
    // or the call cannot be sent.
    Pending Ask(Message call)
    {
        const int left = MillisecondsLeft(m_deadline);
        DBusPendingCall* pending = nullptr;
        if (!call || left <= 0 ||
            !dbus_connection_send_with_reply(m_connection, call.get(), &pending, left) || !pending)
            return nullptr;
        return Pending(pending, PendingUnref());
    }

    // The answer to a call that was asked, when it is a reply (no error) and came in time.
    Message Answer(const Pending& pending)
    {
        if (!pending)
            return nullptr;
        while (!dbus_pending_call_get_completed(pending.get())) {
            while (dbus_connection_dispatch(m_connection) == DBUS_DISPATCH_DATA_REMAINS) {
            }
            if (dbus_pending_call_get_completed(pending.get()))
                break;
            const int left = MillisecondsLeft(m_deadline);
            if (left <= 0 || !dbus_connection_read_write(m_connection, left))
                return nullptr;
        }
        Message reply(dbus_pending_call_steal_reply(pending.get()));
        if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN)
            return nullptr;
        return reply;
    }

    Message Call(Message call) { return Answer(Ask(std::move(call))); }

    bool Expired() const { return MillisecondsLeft(m_deadline) <= 0; }

private:
    BusConnection(DBusConnection* connection, Clock::time_point deadline)
        : m_connection(connection), m_deadline(deadline)
    {
        dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
        dbus_connection_set_max_message_size(m_connection, kMostReceived);
        dbus_connection_set_max_received_size(m_connection, kMostReceived);
    }

    DBusConnection* m_connection;
    Clock::time_point m_deadline;
};

// The reply's only value when it is of this basic type.
template <typename T> std::optional<T> Basic(const Message& reply, int type)
{
    DBusMessageIter it;
    if (!reply || !dbus_message_iter_init(reply.get(), &it))
        return std::nullopt;
    if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_VARIANT) {
        DBusMessageIter inner;
        dbus_message_iter_recurse(&it, &inner);
        it = inner;
    }
    if (dbus_message_iter_get_arg_type(&it) != type)
        return std::nullopt;
    T value{};
    dbus_message_iter_get_basic(&it, &value);
    return value;
}

std::optional<std::string> Text(const Message& reply)
{
    const auto text = Basic<const char*>(reply, DBUS_TYPE_STRING);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

// An accessible reference, "(so)", at the iterator.
std::optional<AccessibleRef> ReadReference(DBusMessageIter* it)
{
    if (dbus_message_iter_get_arg_type(it) != DBUS_TYPE_STRUCT)
        return std::nullopt;
    DBusMessageIter fields;
    dbus_message_iter_recurse(it, &fields);
    const char* service = nullptr;
    const char* path = nullptr;
    if (dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_STRING)
        return std::nullopt;
    dbus_message_iter_get_basic(&fields, &service);
    if (!dbus_message_iter_next(&fields) ||
        dbus_message_iter_get_arg_type(&fields) != DBUS_TYPE_OBJECT_PATH)
        return std::nullopt;
    dbus_message_iter_get_basic(&fields, &path);
    if (!*service || !*path || std::strcmp(path, kNullPath) == 0)
        return std::nullopt;
    return AccessibleRef{service, path};
}

// The accessibility tree over a connection to the accessibility bus; every call ends by the
// connection's deadline.
class BusAccessibleTree final : public AccessibleTree
{
public:
    explicit BusAccessibleTree(BusConnection& bus) : m_bus(bus) {}

    std::vector<AccessibleRef> Applications() override
    {
        const auto reply =
            m_bus.Call(MethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                  kAccessible, "GetChildren"));
        std::vector<AccessibleRef> applications;
        DBusMessageIter it, list;
        if (!reply || !dbus_message_iter_init(reply.get(), &it) ||
            dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY)
            return applications;
        dbus_message_iter_recurse(&it, &list);
        for (; dbus_message_iter_get_arg_type(&list) != DBUS_TYPE_INVALID;
             dbus_message_iter_next(&list))
            if (auto application = ReadReference(&list))
                applications.push_back(std::move(*application));
        return applications;
    }

    std::optional<std::u16string> Name(const AccessibleRef& accessible) override
    {
        const auto name = Text(Answer(accessible, Question::Name));
        if (!name)
            return std::nullopt;
        return codepage::FromUtf8(*name);
    }

    std::optional<std::uint32_t> Role(const AccessibleRef& accessible) override
    {
        return Basic<dbus_uint32_t>(Answer(accessible, Question::Role), DBUS_TYPE_UINT32);
    }

    // ChildCount and GetChildAtIndex, asked all at once: GTK's GetChildren leaves out the
    // children it has not yet made accessibles for. What the walk asks of each child next is
    // asked at once too.
    std::optional<std::vector<AccessibleRef>> Children(const AccessibleRef& accessible) override
    {
        const auto count =
            Basic<dbus_int32_t>(Answer(accessible, Question::ChildCount), DBUS_TYPE_INT32);
        if (!count)
            return std::nullopt;
        std::vector<Pending> calls;
        for (dbus_int32_t i = 0; i < std::min(*count, kMostChildren) && !m_bus.Expired(); ++i) {
            auto call =
                MethodCall(accessible.service, accessible.path, kAccessible, "GetChildAtIndex");
            if (call)
                dbus_message_append_args(call.get(), DBUS_TYPE_INT32, &i, DBUS_TYPE_INVALID);
            calls.push_back(m_bus.Ask(std::move(call)));
        }
        std::vector<AccessibleRef> children;
        for (const auto& call : calls) {
            const auto reply = m_bus.Answer(call);
            DBusMessageIter it;
            if (reply && dbus_message_iter_init(reply.get(), &it))
                if (auto child = ReadReference(&it))
                    children.push_back(std::move(*child));
        }
        for (const auto& child : children)
            for (auto question : {Question::Role, Question::Name, Question::ChildCount}) {
                if (m_bus.Expired())
                    return children;
                m_asked.insert_or_assign({child.service, child.path, question},
                                         m_bus.Ask(Ask(child, question)));
            }
        return children;
    }

    std::optional<ScreenRect> Extents(const AccessibleRef& accessible) override
    {
        auto call = MethodCall(accessible.service, accessible.path, "org.a11y.atspi.Component",
                               "GetExtents");
        const dbus_uint32_t screen = 0; // ATSPI_COORD_TYPE_SCREEN
        if (call)
            dbus_message_append_args(call.get(), DBUS_TYPE_UINT32, &screen, DBUS_TYPE_INVALID);
        const auto reply = m_bus.Call(std::move(call));
        DBusMessageIter it, box;
        if (!reply || !dbus_message_iter_init(reply.get(), &it) ||
            dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRUCT)
            return std::nullopt;
        dbus_message_iter_recurse(&it, &box);
        std::int32_t values[4];
        for (auto& value : values) {
            if (dbus_message_iter_get_arg_type(&box) != DBUS_TYPE_INT32)
                return std::nullopt;
            dbus_message_iter_get_basic(&box, &value);
            dbus_message_iter_next(&box);
        }
        return ScreenRect{values[0], values[1], values[2], values[3]};
    }

    bool Expired() const override { return m_bus.Expired(); }

private:
    // The questions asked ahead of the walk.
    enum class Question
    {
        Role,
        Name,
        ChildCount,
    };

    static Message Ask(const AccessibleRef& a, Question question)
    {
        switch (question) {
        case Question::Role:
            return MethodCall(a.service, a.path, kAccessible, "GetRole");
        case Question::Name:
            return PropertyCall(a, "Name");
        case Question::ChildCount:
            break;
        }
        return PropertyCall(a, "ChildCount");
    }

    // The reply to the question, from the call asked ahead where there is one.
    Message Answer(const AccessibleRef& a, Question question)
    {
        const auto asked = m_asked.find({a.service, a.path, question});
        if (asked == m_asked.end())
            return m_bus.Call(Ask(a, question));
        const auto call = asked->second;
        m_asked.erase(asked);
        return m_bus.Answer(call);
    }

    BusConnection& m_bus;
    std::map<std::tuple<std::string, std::string, Question>, Pending> m_asked;
};

// The session bus's address as libdbus itself finds it where the environment names none.
std::optional<std::string> SessionBusAddress()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return std::string(address);
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat st = {};
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            char* escaped = dbus_address_escape_value(path.c_str());
            if (!escaped)
                return std::nullopt;
            std::string address = std::string("unix:path=") + escaped;
            dbus_free(escaped);
            return address;
        }
    }
    return std::nullopt;
}

// The accessibility bus's address, when someone provides that bus on the session bus. Asking
// for it of nobody would start a bus that no icon manager has joined.
std::optional<std::string> AccessibilityBusAddress(Clock::time_point deadline)
{
    const auto sessionAddress = SessionBusAddress();
    if (!sessionAddress)
        return std::nullopt;
    const auto session = BusConnection::Open(*sessionAddress, deadline);
    if (!session)
        return std::nullopt;
    auto ask = MethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner");
    const char* name = "org.a11y.Bus";
    if (ask)
        dbus_message_append_args(ask.get(), DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
    const auto owned = Basic<dbus_bool_t>(session->Call(std::move(ask)), DBUS_TYPE_BOOLEAN);
    if (!owned || !*owned)
        return std::nullopt;
    return Text(session->Call(MethodCall(name, "/org/a11y/bus", name, "GetAddress")));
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
    const auto bus = BusConnection::Open(*address, deadline);
    if (!bus)
        return {};
    BusAccessibleTree tree(*bus);
    return FindAccessibleIcons(tree, screens);
}

} // namespace desktop

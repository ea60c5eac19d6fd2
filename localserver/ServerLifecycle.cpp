/*
 * Starts and stops a window's TCP server, runs one turn on the data buffered for a connection, and
 * words the debug lines. WireWindowServer ties the server's events to these functions: OnExecute
 * goes to RunTurn, which passes the bytes to HandleMessage and carries out the returned Effects,
 * while the other events become debug lines. A failed command leaves RunTurn as a CommandFailure.
 * The wired callbacks refer to the server and the window actions, so both must outlive their use.
 */
#include "ServerLifecycle.h"

#include "platform/codepage/LegacyCodePage.h"
#include "platform/codepage/Utf8.h"

#include <ctime>
#include <limits>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace localserver {
namespace {

// Text of an error for the lines: a failed command's own text, or the message of any other
// error, which the system and the component write in UTF-8.
std::u16string MessageOf(const std::exception& error)
{
    // The what() text of a CommandFailure is in the legacy code page and must not be read as
    // UTF-8, so its UTF-16 message is taken instead.
    if (auto* failure = dynamic_cast<const CommandFailure*>(&error))
        return failure->Message();
    return codepage::FromUtf8(error.what());
}

std::string Narrow(std::u16string_view text)
{
    return codepage::ToLegacy(text);
}

bool IsPortInUse(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for other kinds of error, which then count as
    // "not in use" instead of throwing.
    const auto* system = dynamic_cast<const std::system_error*>(&error);
    return system && system->code() == std::errc::address_in_use;
}

// The user of another process that listens on the port, where the kernel tells it.
std::optional<std::uint32_t> ForeignHolder(std::uint16_t port)
{
    try {
        tcp::PeerOwnerLookup lookup;
        const auto owner = lookup.OwnerOfListener(port);
        // A listener of the same user is not reported, so PortTakenLine then names the port
        // without a user.
        if (owner.kind == tcp::PeerOwner::Kind::User && owner.uid != ::geteuid())
            return owner.uid;
    } catch (const std::exception&) {
        // Short of descriptors: the line then names the port alone.
    }
    return std::nullopt;
}

void CloseEveryConnection(tcp::TIdTCPServer& server)
{
    auto& contexts = server.Contexts();
    const auto& list = contexts.LockList();
    try {
        for (tcp::TIdContext* context : list) {
            auto& io = context->Connection().IOHandler();
            // Both buffers are emptied before the close, so unsent replies and unread commands are
            // dropped.
            io.WriteBufferClear();
            io.InputBuffer().Clear();
            io.Close();
            if (context->Connection().Connected())
                context->Connection().Disconnect();
        }
    } catch (...) {
        // The list is locked and unlocked by hand, so an error has to release it here before it
        // travels on.
        contexts.UnlockList();
        throw;
    }
    contexts.UnlockList();
}

} // namespace

bool StartServer(tcp::TIdTCPServer& server, std::uint16_t& port, const DebugOutput& debug,
                 const char* address)
{
    // Every port but 0 once: past that, no other port can cure the failure.
    const int attempts = std::numeric_limits<std::uint16_t>::max();
    // The first port, when another socket holds it, and the user that socket belongs to.
    std::optional<std::uint16_t> taken;
    std::optional<std::uint32_t> holder;
    // port is the caller's variable and ends as the port that works. A server that is already
    // active skips the loop and leaves port alone.
    for (int attempt = 0; !server.Active(); ++attempt) {
        // Counting past 65535 wraps to 0, which asks the system to pick a port, so 0 is stepped
        // over: after 65535 comes 1.
        if (port == 0)
            ++port;
        try {
            // Each try starts from an empty list, or the binding that just failed would be tried
            // again beside the new one.
            server.Bindings().Clear();
            server.Bindings().Add(address, port);
            server.SetActive(true);
        } catch (const std::exception& error) {
            // Only the first port is remembered, since the line reports the port that was asked
            // for and not each one passed on the way.
            if (attempt == 0 && IsPortInUse(error)) {
                taken = port;
                holder = ForeignHolder(port);
            }
            ++port;
            // attempt counts from 0, so the last try is attempt 65534; by then each port from 1 to
            // 65535 has been tried once.
            if (attempt + 1 >= attempts) {
                if (taken)
                    debug(PortTakenLine(*taken, holder, std::nullopt));
                debug(ListenExceptionLine(error));
                return false;
            }
        }
    }
    if (taken)
        debug(PortTakenLine(*taken, holder, port));
    return true;
}

void StopServer(tcp::TIdTCPServer& server, ServerRole role)
{
    // The two roles stop differently: the launcher does nothing when inactive and keeps errors to
    // itself, while the game window closes connections even when inactive and lets errors reach
    // the caller.
    if (role == ServerRole::Launcher) {
        if (!server.Active())
            return;
        try {
            CloseEveryConnection(server);
            server.SetActive(false);
        } catch (...) {
        }
        return;
    }
    CloseEveryConnection(server);
    if (server.Active())
        server.SetActive(false);
}

// The base is built before the member, so Narrow reads the message before it is moved away.
CommandFailure::CommandFailure(std::u16string message)
    : std::runtime_error(Narrow(message)), m_message(std::move(message))
{
}

void RunTurn(ServerRole role, tcp::TIdTCPServer& server, tcp::TIdContext& context,
             WindowActions& actions)
{
    auto& io = context.Connection().IOHandler();
    const std::size_t buffered = io.InputBuffer().Size();
    if (buffered == 0)
        return;
    // This has to be read before ReadBytes takes bytes out of the buffer: a count of 0 means that
    // no earlier turn has read from this connection.
    const bool opensConnection = io.InputBuffer().TakenCount() == 0;
    if (!server.Active()) {
        context.Connection().Disconnect();
        return;
    }
    const tcp::TIdBytes bytes = io.ReadBytes(buffered);
    // The view points into bytes, which therefore has to stay alive until HandleMessage returns.
    const std::string_view message(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The size is copied while the list is locked, because other connections can come and go on
    // their own threads.
    auto countConnections = [&server] {
        auto& contexts = server.Contexts();
        const int count = static_cast<int>(contexts.LockList().size());
        contexts.UnlockList();
        return count;
    };
    Effects effects = HandleMessage(role, message, countConnections, opensConnection);

    if (effects.navigate)
        actions.PostNavigate(std::move(*effects.navigate));
    for (auto& step : effects.balloon)
        actions.PostBalloonStep(std::move(step));
    if (effects.failure)
        throw CommandFailure(std::move(*effects.failure));
    if (!effects.reply.empty()) {
        io.Write(tcp::TIdBytes(effects.reply.begin(), effects.reply.end()));
        // The flush has to come before the close below, so that the policy reply is sent first.
        io.WriteBufferFlush();
    }
    if (effects.closeAfterReply)
        io.Close();
}

std::u16string DateTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, so server threads can make lines at the same
    // time without sharing a buffer.
    localtime_r(&now, &local);
    char text[40];
    // Years count from 1900 and months from 0, hence the additions. Only minutes and seconds are
    // padded: five past nine reads 9:05:00.
    std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string_view view(text);
    return std::u16string(view.begin(), view.end());
}

std::optional<std::u16string> ConnectLine(ServerRole role)
{
    // The launcher has no line for a new connection, although DisconnectLine gives one for both
    // roles.
    if (role == ServerRole::Launcher)
        return std::nullopt;
    return u"TCP连接成功：" + DateTimeText();
}

std::u16string DisconnectLine(ServerRole role)
{
    return (role == ServerRole::Launcher ? u"TCP Disconnected：" : u"TCP断开连接：") +
           DateTimeText();
}

std::u16string ExceptionLine(const std::exception& error)
{
    return u"TCPServer异常：" + MessageOf(error);
}

std::u16string ListenExceptionLine(const std::exception& error)
{
    return u"TCPServer侦听异常：" + MessageOf(error);
}

std::u16string PortTakenLine(std::uint16_t port, std::optional<std::uint32_t> otherUser,
                             std::optional<std::uint16_t> movedTo)
{
    auto number = [](auto value) { return codepage::FromUtf8(std::to_string(value)); };
    // The user and the new port are independent: StartServer passes no new port when each try
    // failed, and no user when ForeignHolder found none.
    std::u16string line = otherUser ? u"TCPServer端口被其他用户占用：" + number(port) + u"（用户 " +
                                          number(*otherUser) + u"）"
                                    : u"TCPServer端口被占用：" + number(port);
    if (movedTo)
        line += u"，改用端口 " + number(*movedTo);
    return line;
}

std::u16string PeerRefusedLine(std::string_view peer)
{
    return u"TCPServer拒绝其他用户的连接：" + codepage::FromUtf8(peer);
}

std::u16string PeerCheckUnavailableLine(const std::exception& error)
{
    return u"TCPServer无法查明连接所属的用户，所有连接照常服务：" + MessageOf(error);
}

void WirePeerCheckLines(tcp::TIdTCPServer& server, const DebugOutput& debug)
{
    // debug is captured by value, so the callbacks keep their own copy after this function
    // returns.
    server.OnPeerRefused = [debug](const std::string& peer) { debug(PeerRefusedLine(peer)); };
    server.OnPeerCheckUnavailable = [debug](const std::exception& error) {
        debug(PeerCheckUnavailableLine(error));
    };
}

void WireWindowServer(tcp::TIdTCPServer& server, ServerRole role, WindowActions& actions,
                      const DebugOutput& debug)
{
    server.OnExecute = [&server, role, &actions](tcp::TIdContext& context) {
        RunTurn(role, server, context, actions);
    };
    server.OnConnect = [role, debug](tcp::TIdContext&) {
        if (auto line = ConnectLine(role))
            debug(*line);
    };
    server.OnDisconnect = [role, debug](tcp::TIdContext&) { debug(DisconnectLine(role)); };
    server.OnException = [debug](tcp::TIdContext&, const std::exception& error) {
        debug(ExceptionLine(error));
    };
    // A listening error reported by the server gets the same wording as the one with which
    // StartServer gives up.
    server.OnListenException = [debug](const std::exception& error) {
        debug(ListenExceptionLine(error));
    };
    WirePeerCheckLines(server, debug);
}

} // namespace localserver

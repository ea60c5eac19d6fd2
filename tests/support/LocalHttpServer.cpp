/*
 * Answers a browser's requests from tables that the test fills. Accept numbers each new socket,
 * and its readyRead signal leads to Read, which cuts complete request heads out of the
 * connection's buffer, records them, and then answers or, while the path is held, queues them.
 * Release answers what was queued for its path. All of this is driven by Qt signals, so requests
 * are taken in while the owning thread runs its event loop.
 */
#include "LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

LocalHttpServer::LocalHttpServer(quint16 port)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::Accept);
    m_server.listen(QHostAddress::LocalHost, port);
}

QByteArray HtmlPage(const QString& head, const QString& body)
{
    // The two-argument arg fills both places in one pass, so a "%2" within head stays as it is.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">%1</head>"
                          "<body>%2</body></html>")
        .arg(head, body)
        .toUtf8();
}

QString LocalHttpServer::Address(const QString& path) const
{
    // The path goes in last, so a percent escape in it, as in "/a%20b", is not taken for a place
    // to fill.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
}

QString LocalHttpServer::OtherOriginAddress(const QString& path) const
{
    return QStringLiteral("http://localhost:%1%2").arg(m_server.serverPort()).arg(path);
}

std::string LocalHttpServer::HostAndPort() const
{
    return "127.0.0.1:" + std::to_string(m_server.serverPort());
}

// Replaces an earlier reply for the path. Answer looks the reply up when it sends, so a change
// made while a request is held still reaches that request.
void LocalHttpServer::Serve(const QByteArray& path, const Reply& reply)
{
    m_replies.insert(path, reply);
}

void LocalHttpServer::Redirect(const QByteArray& path, const QByteArray& location)
{
    m_redirects.insert(path, location);
}

void LocalHttpServer::Hold(const QByteArray& path)
{
    m_held.insert(path);
}

void LocalHttpServer::Release(const QByteArray& path)
{
    m_held.remove(path);
    // The list is emptied first because replies for other paths are put back into it during the
    // loop. With /a, /b, /a waiting, releasing /a answers the first and the third and leaves /b.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& reply : waiting) {
        if (reply.path == path)
            Answer(reply.connection, reply.path);
        else
            m_waiting.append(reply);
    }
}

int LocalHttpServer::Count(const QByteArray& path) const
{
    return static_cast<int>(Requests(path).size());
}

QList<LocalHttpServer::Request> LocalHttpServer::Requests(const QByteArray& path) const
{
    QList<Request> found;
    for (const auto& request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

QSet<int> LocalHttpServer::OpenConnections() const
{
    QSet<int> open;
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        // Entries stay in the table after their connection ends. The pointer turns null once the
        // socket is deleted, and the state covers the time between disconnection and deletion.
        if (it->socket && it->socket->state() == QAbstractSocket::ConnectedState)
            open.insert(it.key());
    }
    return open;
}

void LocalHttpServer::Accept()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Numbers start at 1 and are not reused, so a recorded request still names its connection
        // after that has closed.
        const int id = ++m_lastConnection;
        m_connections.insert(id, {socket, {}});
        // Captures the number, not a reference to the entry, which could move when the hash grows.
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { Read(id); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LocalHttpServer::Read(int connection)
{
    Connection& peer = m_connections[connection];
    peer.received += peer.socket->readAll();
    // A head may arrive in pieces, or several at once. Each blank line completes one; the rest
    // stays in the buffer for the next readyRead. Requests must have no body, as its bytes would
    // be read as the start of the next head.
    for (auto end = peer.received.indexOf("\r\n\r\n"); end >= 0;
         end = peer.received.indexOf("\r\n\r\n")) {
        const QByteArray head = peer.received.left(end);
        peer.received.remove(0, end + 4);

        // Splitting at the line feed leaves a carriage return on each line, which trimmed()
        // removes. For a missing part, value() gives an empty array.
        const auto lines = head.split('\n');
        const auto requestLine = lines.value(0).trimmed().split(' ');
        const QByteArray target = requestLine.value(1);
        const auto queryStart = target.indexOf('?');
        Request request;
        // "/page?x=1" gives the path "/page" and the query "x=1".
        request.path = queryStart < 0 ? target : target.left(queryStart);
        request.query = queryStart < 0 ? QByteArray() : target.mid(queryStart + 1);
        request.connection = connection;
        for (const auto& line : lines.mid(1)) {
            // Header names may come in any case. The 7 and 11 are the lengths of "cookie:" and
            // "user-agent:".
            if (line.toLower().startsWith("cookie:"))
                request.cookie = line.mid(7).trimmed();
            else if (line.toLower().startsWith("user-agent:"))
                request.userAgent = line.mid(11).trimmed();
        }
        // Recorded before the check for a hold, so a test can see that a request came while its
        // reply is still held back.
        m_requests.append(request);

        if (m_held.contains(request.path))
            m_waiting.append({connection, request.path});
        else
            Answer(connection, request.path);
    }
}

void LocalHttpServer::Answer(int connection, const QByteArray& path)
{
    // The socket may have gone while the reply was held; the reply is then dropped.
    QTcpSocket* socket = m_connections.value(connection).socket;
    if (!socket)
        return;
    const auto found = m_replies.constFind(path);
    const Reply reply =
        found != m_replies.cend() ? *found : Reply{"<!DOCTYPE html>missing", "no-store", {}};
    const QByteArray location = m_redirects.value(path);
    QByteArray head =
        found != m_replies.cend() ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    // A redirect takes precedence over the 200 or 404 status; the headers and body of the reply
    // still follow.
    if (!location.isEmpty())
        head = "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\n";
    head += "Content-Type: " + reply.contentType + "\r\n";
    head += "Cache-Control: " + reply.cacheControl + "\r\n";
    for (const auto& cookie : reply.setCookies)
        head += "Set-Cookie: " + cookie + "\r\n";
    // On a connection that stays open, the length is what tells the browser where the body ends.
    head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head + reply.body);
}

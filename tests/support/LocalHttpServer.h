#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <string>

class QTcpSocket;

// A small HTML document in UTF-8 with the head and the body.
QByteArray HtmlPage(const QString& head, const QString& body);

// A small HTTP/1.1 server on 127.0.0.1 for the browser tests, on the UI thread. It answers GET
// requests from a table of paths (the query is not part of the path), keeps connections alive,
// records every request with the connection it came on, and can hold the replies to a path until
// the test releases them.
class LocalHttpServer : public QObject
{
public:
    struct Reply
    {
        QByteArray body;
        QByteArray cacheControl = "no-store";
        QList<QByteArray> setCookies;
        QByteArray contentType = "text/html; charset=utf-8";
    };

    struct Request
    {
        QByteArray path;
        QByteArray query;
        QByteArray cookie;    // the Cookie header, empty when none came
        QByteArray userAgent; // the User-Agent header, empty when none came
        int connection = 0;
    };

    // Listens on the port, or on one the system picks.
    explicit LocalHttpServer(quint16 port = 0);
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool Listening() const { return m_server.isListening(); }
    // "http://127.0.0.1:<port>" followed by the path.
    QString Address(const QString& path) const;
    // "http://localhost:<port>" followed by the path: the same server as another origin, as an
    // ad's host would be.
    QString OtherOriginAddress(const QString& path) const;
    // "127.0.0.1:<port>", as the trusted hosts name it.
    std::string HostAndPort() const;

    void Serve(const QByteArray& path, const Reply& reply);
    // Answers the path with a redirect (302) to the address.
    void Redirect(const QByteArray& path, const QByteArray& location);
    void Hold(const QByteArray& path);
    void Release(const QByteArray& path);

    int Count(const QByteArray& path) const;
    QList<Request> Requests(const QByteArray& path) const;
    QSet<int> OpenConnections() const;

private:
    struct Connection
    {
        QPointer<QTcpSocket> socket;
        QByteArray received;
    };
    struct HeldReply
    {
        int connection;
        QByteArray path;
    };

    void Accept();
    void Read(int connection);
    void Answer(int connection, const QByteArray& path);

    QTcpServer m_server;
    int m_lastConnection = 0;
    QHash<int, Connection> m_connections;
    QHash<QByteArray, Reply> m_replies;
    QHash<QByteArray, QByteArray> m_redirects;
    QSet<QByteArray> m_held;
    QList<HeldReply> m_waiting;
    QList<Request> m_requests;
};

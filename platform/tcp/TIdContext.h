#pragma once

#include "platform/tcp/FileDescriptor.h"
#include "platform/tcp/TIdIOHandler.h"

namespace tcp {

// One accepted connection, seen from the server's side.
class TIdTCPConnection
{
public:
    explicit TIdTCPConnection(FileDescriptor socket) : m_ioHandler(std::move(socket)) {}
    TIdTCPConnection(const TIdTCPConnection&) = delete;
    TIdTCPConnection& operator=(const TIdTCPConnection&) = delete;

    TIdIOHandler& IOHandler() { return m_ioHandler; }

    // Moves the bytes that have arrived into the input buffer without waiting, then reports
    // whether the socket is open or unread bytes remain.
    bool Connected() { return m_ioHandler.Connected(); }
    void Disconnect() { m_ioHandler.Close(); }

private:
    TIdIOHandler m_ioHandler;
};

// What a server's events and handler turns are given: one connection, served on its own
// thread from its connect event to its disconnect event.
class TIdContext
{
public:
    explicit TIdContext(FileDescriptor socket) : m_connection(std::move(socket)) {}
    TIdContext(const TIdContext&) = delete;
    TIdContext& operator=(const TIdContext&) = delete;

    TIdTCPConnection& Connection() { return m_connection; }

private:
    TIdTCPConnection m_connection;
};

} // namespace tcp

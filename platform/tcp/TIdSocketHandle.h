#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace tcp {

// One address a server listens on: an IPv4 address as text and a port.
class TIdSocketHandle
{
public:
    TIdSocketHandle(std::string ip, std::uint16_t port) : m_ip(std::move(ip)), m_port(port) {}

    const std::string& IP() const { return m_ip; }
    std::uint16_t Port() const { return m_port; }
    // The port listened on while the server is active, which is the one the system chose when
    // Port is 0; 0 while the server is inactive.
    std::uint16_t BoundPort() const { return m_boundPort; }

private:
    friend class TIdTCPServer;

    std::string m_ip;
    std::uint16_t m_port;
    std::uint16_t m_boundPort = 0;
};

// A server's bindings. Changed from the thread that owns the server, while it is inactive.
class TIdSocketHandles
{
public:
    void Clear() { m_items.clear(); }
    TIdSocketHandle& Add(std::string ip, std::uint16_t port)
    {
        return m_items.emplace_back(std::move(ip), port);
    }
    std::size_t Count() const { return m_items.size(); }
    TIdSocketHandle& operator[](std::size_t index) { return m_items.at(index); }
    const TIdSocketHandle& operator[](std::size_t index) const { return m_items.at(index); }

private:
    std::deque<TIdSocketHandle> m_items;
};

} // namespace tcp

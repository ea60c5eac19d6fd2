#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace bench {

// The port of 127.0.0.1 that the default build's portal and game addresses name.
constexpr std::uint16_t DemoPort = KORVALIN_DEMO_PORT;

// Whether something accepts connections on 127.0.0.1:port.
bool Listening(std::uint16_t port);

// The bundled demo site (demo/serve.py) served on DemoPort for as long as this object lives,
// with its request log in a temporary file. Fails the benchmark when the port is taken.
class DemoSite
{
public:
    DemoSite();
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Whether a GET of the path (with its query) has been served since the site started.
    bool Served(const std::string& path) const;

private:
    std::string m_log;
    pid_t m_pid = -1;
};

} // namespace bench

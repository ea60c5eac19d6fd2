/*
 * Runs the bundled Python server as a child process and lets a benchmark ask which requests it has
 * logged. The constructor creates an empty log file, spawns the server with that file's name and
 * polls until the port answers. The destructor stops and reaps the child before it removes the
 * log.
 */
#include "DemoSite.h"

#include "Failure.h"
#include "Sockets.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {

bool Listening(std::uint16_t port)
{
    int fd = TryConnect(port);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

DemoSite::DemoSite()
{
    // The wait below only asks whether anything answers on the port, so another listener would
    // pass for the demo site.
    if (Listening(DemoPort)) {
        errno = EADDRINUSE;
        Fail("the demo site's port is taken by another program");
    }
    char pattern[] = "/tmp/korvalin-bench-site.XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0)
        Fail("mkstemp");
    ::close(fd);
    m_log = pattern;

    std::string python = "python3";
    std::string script = KORVALIN_DEMO_SERVER;
    std::string portOption = "--port", port = std::to_string(DemoPort);
    std::string logOption = "--log";
    char* argv[] = {python.data(), script.data(), portOption.data(), port.data(), logOption.data(),
                    m_log.data(),  nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    int error = ::posix_spawnp(&m_pid, python.c_str(), &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        // posix_spawnp returns its error instead of setting errno, which Fail reads.
        errno = error;
        Fail("demo/serve.py");
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Listening(DemoPort)) {
        if (std::chrono::steady_clock::now() > deadline) {
            errno = ETIMEDOUT;
            Fail("demo/serve.py did not start listening");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

DemoSite::~DemoSite()
{
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    std::remove(m_log.c_str());
}

bool DemoSite::Served(const std::string& path) const
{
    std::ifstream log(m_log);
    // Lines are compared whole, so asking for /a does not find a logged GET /a?x=1.
    const std::string wanted = "GET " + path;
    for (std::string line; std::getline(log, line);)
        if (line == wanted)
            return true;
    return false;
}

} // namespace bench

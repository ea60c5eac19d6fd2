/*
 * Starts Xvfb as a child process, learns its display number through a pipe and keeps it as ":N"
 * for clients. The destructor ends the child, so the object must outlive whatever uses the
 * display.
 */
#pragma once

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// An Xvfb of the test's own on a free display, with no window manager; stopped at the end.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("no pipe for Xvfb");
        auto displayFd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",      "-displayfd", displayFd.c_str(),
                              "-screen",   "0",          "640x480x24",
                              "-nolisten", "tcp",        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int failed =
            posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its write end before reading; otherwise read() would see no end of
        // file if Xvfb died early.
        close(fds[1]);
        if (failed) {
            close(fds[0]);
            throw std::runtime_error("Xvfb does not start");
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        // The 20 seconds apply to each wait for a byte. A newline, end of file or timeout ends the
        // loop.
        while (poll(&p, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            // A constructor that throws gets no destructor call, so the child is stopped here.
            Stop();
            throw std::runtime_error("Xvfb gave no display");
        }
        m_display = ":" + number;
    }
    ~PrivateXServer() { Stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& Display() const { return m_display; }

private:
    void Stop()
    {
        // kill() with 0 or -1 would signal whole groups of processes.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

    pid_t m_pid = -1;
    std::string m_display;
};

#pragma once

#include "support/LocalHttpServer.h"

#include <QApplication>
#include <QTemporaryDir>
#include <memory>
#include <string>

// What a test of the engine needs before its first page: the XDG folders in a private profile
// of its own, the engine prepared, the application, and a page server on loopback whose pages
// stand for the operator's. The engine starts once per process, so every test that starts a
// session runs in a process of its own.
class EngineSession
{
public:
    explicit EngineSession(std::string programName);
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;

    // Fails the test when a session has been started in this process before, or when the
    // profile or the server cannot be had.
    void Start();
    // Ends the server, then the application: after the test's windows have gone.
    void Stop();

    QApplication& Application() { return *m_app; }
    LocalHttpServer& Server() { return *m_server; }

private:
    std::string m_programName;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    QTemporaryDir m_home;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<LocalHttpServer> m_server;
};

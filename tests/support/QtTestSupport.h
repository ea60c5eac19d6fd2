#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

// Runs the event loop until the condition holds; false if it does not within the time.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 30000);

// A port on 127.0.0.1 that was free a moment ago: nothing listens there, and a server the test
// starts on it meets no real one.
quint16 FreePort();

// Readable failure messages for Qt's text types.
void PrintTo(const QString& text, std::ostream* out);
void PrintTo(const QStringList& texts, std::ostream* out);

// One application object for all the tests of a binary that need no engine of their own.
template <class Application> class QtApplicationEnvironment : public testing::Environment
{
public:
    explicit QtApplicationEnvironment(std::string name) : m_name(std::move(name)) {}

    void SetUp() override
    {
        m_argv[0] = m_name.data();
        m_app = std::make_unique<Application>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::string m_name;
    int m_argc = 1;
    char* m_argv[2] = {nullptr, nullptr};
    std::unique_ptr<Application> m_app;
};

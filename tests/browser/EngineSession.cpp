/*
 * Brings up the engine for one test in a fixed order, with private folders first, then the engine,
 * the application and the page server, and takes the last two down in reverse.
 */
#include "EngineSession.h"

#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TrustedHosts.h"

#include <gtest/gtest.h>

EngineSession::EngineSession(std::string programName) : m_programName(std::move(programName))
{
    // Points into the member string, which must not change while the application lives, as
    // QApplication keeps using argv.
    m_argv[0] = m_programName.data();
}

void EngineSession::Start()
{
    static bool applicationMade = false;
    // A failed ASSERT returns from Start only, so the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_FALSE(applicationMade) << "the engine starts once per process: run one test each";
    applicationMade = true;
    ASSERT_TRUE(m_home.isValid());
    // Set before the engine and application exist, so that neither picks up the user's own
    // folders.
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
    browser::PrepareEngine();
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
    m_server = std::make_unique<LocalHttpServer>();
    ASSERT_TRUE(m_server->Listening());
    // The test server's pages stand for the operator's.
    browser::ProcessTrustedHosts().Add(m_server->HostAndPort());
}

void EngineSession::Stop()
{
    m_server.reset();
    m_app.reset();
}

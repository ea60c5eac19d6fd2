/*
 * Switches Qt's X OpenGL integration off through the environment and filters one warning while
 * that lasts. Constructor and Forget act as a pair, both doing nothing when the session has no
 * software OpenGL.
 */
#include "OpenGlChoice.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

namespace browser {
namespace {

// A message handler is a plain function, so the one it replaced is kept here for passing messages
// on and for Forget to restore.
QtMessageHandler g_previous = nullptr;

void WithoutNoContextWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("QXcbIntegration: Cannot create platform OpenGL context")))
        return;
    if (g_previous)
        g_previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

SoftwareOpenGlChoice::SoftwareOpenGlChoice() : m_software(IsSoftwareOpenGl(CurrentOpenGlFacts()))
{
    if (!m_software)
        return;
    ::setenv(kXcbGlIntegrationVariable, "none", 1);
    g_previous = qInstallMessageHandler(WithoutNoContextWarning);
}

void SoftwareOpenGlChoice::Forget() const
{
    if (!m_software)
        return;
    ::unsetenv(kXcbGlIntegrationVariable);
    qInstallMessageHandler(g_previous);
}

} // namespace browser

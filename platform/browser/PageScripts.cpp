/*
 * Gives a script two ways into a document: the page's script collection, and a direct run after a
 * successful load that is not an error page.
 */
#include "PageScripts.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>

namespace browser {

PageScripts::PageScripts(QWebEnginePage& page, const QWebEngineScript& script)
    : QObject(&page), m_page(page), m_script(script)
{
    m_page.scripts().insert(m_script);
    QObject::connect(
        &m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            // The direct run uses the script's own world, where a mark left by an earlier run is
            // visible.
            if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus && !info.isErrorPage())
                m_page.runJavaScript(m_script.sourceCode(), m_script.worldId());
        });
}

} // namespace browser

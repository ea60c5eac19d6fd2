#pragma once

#include <QObject>
#include <QWebEngineScript>

class QWebEnginePage;

namespace browser {

// Keeps a script among a page's own scripts, and runs it in each document that has loaded
// without it: a renderer that takes the place of an ended one sometimes gets none of the page's
// scripts from the engine (handing them to the page again does not reach it either). The script
// must do nothing where it has run before; such a document's frames stay without it.
class PageScripts : public QObject
{
public:
    PageScripts(QWebEnginePage& page, const QWebEngineScript& script);

private:
    QWebEnginePage& m_page;
    const QWebEngineScript m_script;
};

} // namespace browser

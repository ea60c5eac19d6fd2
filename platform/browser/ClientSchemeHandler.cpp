#include "ClientSchemeHandler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

namespace browser {

void ClientSchemeHandler::RegisterScheme()
{
    // Path syntax: the engine takes everything after "client:" as the path, "|" included.
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void ClientSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    auto* document = new QBuffer(job);
    document->setData("<!DOCTYPE html><html><head><title></title></head><body></body></html>");
    job->reply("text/html", document);
}

} // namespace browser

#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace browser {

// Answers every address of the launch scheme ("client:", as in "client://loadgame|...") with an
// empty document. Qt's address type cannot hold such addresses, but the engine keeps their text,
// and a document must arrive at one for its navigation to complete and be reported.
class ClientSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    static constexpr const char* kScheme = "client";

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // Makes the scheme known to the engine; only before the application object exists.
    static void RegisterScheme();

    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

} // namespace browser

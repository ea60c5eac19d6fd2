// Loads one address in a browser of the shared profile and ends when that document has
// completed (exit code 0) or after 30 seconds (exit code 1). The profile tests run it as a
// process of its own, to see what the profile keeps across a restart. The address's host stands
// for a trusted one.
#include "platform/browser/BrowserEngine.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/browser/TrustedHosts.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    browser::PrepareEngine();
    QApplication application(argc, argv);
    const QString address = QString::fromLocal8Bit(argv[1]);
    const QUrl url(address);
    browser::ProcessTrustedHosts().Add(
        QStringLiteral("%1:%2").arg(url.host()).arg(url.port(80)).toStdString());
    int exitCode = 1;
    {
        TWebBrowser browser;
        QObject::connect(&browser, &TWebBrowser::DocumentComplete, &application,
                         [&](const QString& completed) {
                             if (completed != address)
                                 return;
                             exitCode = 0;
                             application.quit();
                         });
        QTimer::singleShot(30000, &application, &QApplication::quit);
        browser.show();
        browser.Navigate(address);
        application.exec();
    }
    return exitCode;
}

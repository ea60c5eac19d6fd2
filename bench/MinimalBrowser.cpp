// The floors the program's start-up and memory are held against: the least a Qt WebEngine
// program needs to do the same work, started the way the program starts its engine (the same
// checks of the engine's variables, shared OpenGL contexts). Every view is a bare
// QWebEngineView in the default profile, which all of them share.
//
// Usage:
//   minimal_browser --decorated
//       A window of the launcher's size (1280 x 768) with a view at the launcher's browser's
//       place and size, showing about:blank decorated by the three scripts the launcher runs on
//       its first blank page, once that page has loaded.
//   minimal_browser ADDRESS WIDTH HEIGHT [--beside-blank]
//       A view of that size showing the page; with --beside-blank, a second view at the
//       launcher's browser size showing about:blank beside it (the launcher's and the game
//       window's pages).

#include "launcher/BlankPageDecoration.h"
#include "platform/browser/EngineEnvironment.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

constexpr int BrowserWidth = 709, BrowserHeight = 388;

QWebEngineView* ShownView(QWidget* parent, const QString& title, int width, int height,
                          const QUrl& address)
{
    auto* view = new QWebEngineView(parent);
    view->setWindowTitle(title);
    view->resize(width, height);
    view->load(address);
    view->show();
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    const auto engineLines = browser::ApplyEngineEnvironment("minimal_browser");
    if (!engineLines)
        return 1;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    for (const auto& line : *engineLines)
        std::fprintf(stderr, "%s\n", line.c_str());
    const QStringList arguments = application.arguments();
    const QString title = QStringLiteral("Minimal browser");
    const QUrl blank(QStringLiteral("about:blank"));

    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWebEngineView> page, beside;
    if (arguments.size() == 2 && arguments[1] == QStringLiteral("--decorated")) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        window->resize(1280, 768);
        auto* view = new QWebEngineView(window.get());
        view->setGeometry(427, 278, BrowserWidth, BrowserHeight);
        QObject::connect(view, &QWebEngineView::loadFinished, view, [view](bool) {
            for (const char* script : launch::kBlankPageDecoration)
                view->page()->runJavaScript(QString::fromUtf8(script));
        });
        view->load(blank);
        window->show();
    } else if (arguments.size() >= 4) {
        page.reset(ShownView(nullptr, title, arguments[2].toInt(), arguments[3].toInt(),
                             QUrl(arguments[1])));
        if (arguments.size() == 5 && arguments[4] == QStringLiteral("--beside-blank"))
            beside.reset(ShownView(nullptr, title + QStringLiteral(" (blank)"), BrowserWidth,
                                   BrowserHeight, blank));
    } else {
        qWarning("usage: minimal_browser --decorated | ADDRESS WIDTH HEIGHT [--beside-blank]");
        return 2;
    }
    return application.exec();
}

// The floors the program's start-up and memory are held against: the least a Qt WebEngine
// program needs to do the same work, started the way the program starts its engine (the same
// checks of the engine's variables, shared OpenGL contexts). Every view is a bare
// QWebEngineView in the default profile, which all of them share.
//
// Usage:
//   minimal_browser [--same-settings] --portal ADDRESS
//       A window of the launcher's size (1280 x 768) with a view at the place and size of the
//       launcher's page (429, 280, 705 x 384), showing the page.
//   minimal_browser [--same-settings] ADDRESS WIDTH HEIGHT [--beside-blank]
//       A view of that size showing the page; with --beside-blank, a second view at the
//       launcher's browser size showing about:blank beside it (the launcher's and the game
//       window's pages).
// --same-settings: the engine set up as the program sets it up beyond that, its OpenGL and
// scene-graph choice (platform/browser/SoftwareOpenGl.h, SceneGraph.h), so that the program's
// own cost shows apart from what any program could have by the same settings.

#include "platform/browser/EngineEnvironment.h"
#include "platform/browser/OpenGlChoice.h"
#include "platform/browser/SceneGraph.h"

#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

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
    const bool sameSettings = argc > 1 && std::strcmp(argv[1], "--same-settings") == 0;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    std::optional<browser::SoftwareOpenGlChoice> openGl;
    if (sameSettings)
        openGl.emplace();
    QApplication application(argc, argv);
    if (openGl) {
        openGl->Forget();
        browser::ChooseSceneGraph(openGl->Software());
    }
    for (const auto& line : *engineLines)
        std::fprintf(stderr, "%s\n", line.c_str());
    QStringList arguments = application.arguments();
    if (sameSettings)
        arguments.removeAt(1);
    const QString title = QStringLiteral("Minimal browser");

    std::unique_ptr<QWidget> window;
    std::unique_ptr<QWebEngineView> page, beside;
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--portal")) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(title);
        window->resize(1280, 768);
        auto* view = new QWebEngineView(window.get());
        view->setGeometry(429, 280, 705, 384);
        view->load(QUrl(arguments[2]));
        window->show();
    } else if (arguments.size() >= 4) {
        page.reset(ShownView(nullptr, title, arguments[2].toInt(), arguments[3].toInt(),
                             QUrl(arguments[1])));
        if (arguments.size() == 5 && arguments[4] == QStringLiteral("--beside-blank"))
            beside.reset(ShownView(nullptr, title + QStringLiteral(" (blank)"), BrowserWidth,
                                   BrowserHeight, QUrl(QStringLiteral("about:blank"))));
    } else {
        qWarning("usage: minimal_browser [--same-settings] --portal ADDRESS | ADDRESS WIDTH "
                 "HEIGHT [--beside-blank]");
        return 2;
    }
    return application.exec();
}

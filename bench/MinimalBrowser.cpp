// The floor the program's start-up and memory are held against: the least a Qt WebEngine
// program needs to show a page, a bare view showing about:blank, started the way the program
// starts its engine (sandbox off only as root, shared OpenGL contexts).
// Usage: minimal_browser [ADDRESS [WIDTH HEIGHT]]: another page, and another size than the
// launcher's browser, to tell what a page itself costs from what the program adds.

#include <QApplication>
#include <QStringList>
#include <QUrl>
#include <QWebEngineView>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("Minimal browser"));
    // The size of the launcher's browser, so that both engines draw as many pixels.
    view.resize(709, 388);
    if (arguments.size() == 4)
        view.resize(arguments[2].toInt(), arguments[3].toInt());
    view.load(QUrl(arguments.size() > 1 ? arguments[1] : QStringLiteral("about:blank")));
    view.show();
    return application.exec();
}

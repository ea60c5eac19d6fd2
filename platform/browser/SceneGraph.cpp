#include "SceneGraph.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <optional>
#include <string>

namespace browser {
namespace {

// The name of the renderer behind the OpenGL contexts of the process: the one the windows
// share, which the application object makes, or a fresh one; none when there is no OpenGL.
std::optional<std::string> OpenGlRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext fresh;
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    if (!context) {
        if (!fresh.create())
            return std::nullopt;
        context = &fresh;
    }
    if (!context->makeCurrent(&surface))
        return std::nullopt;
    const auto* name =
        reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    std::optional<std::string> renderer;
    if (name)
        renderer = name;
    context->doneCurrent();
    return renderer;
}

} // namespace

void ChooseSceneGraph(bool softwareOpenGl)
{
    if (softwareOpenGl) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return;
    }
    const auto renderer = OpenGlRenderer();
    if (!renderer || IsSoftwareRenderer(*renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

} // namespace browser

#include "platform/browser/SceneGraph.h"

#include <QApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <gtest/gtest.h>
#include <string>

namespace {

// The session's OpenGL renderer, asked here on our own; empty when there is no OpenGL.
std::string SessionRenderer()
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    context.doneCurrent();
    return renderer;
}

TEST(ChooseSceneGraph, PicksTheSoftwareSceneGraphExactlyWhereOpenGlRunsOnTheProcessor)
{
    int argc = 1;
    char name[] = "scene_graph_test";
    char* argv[] = {name, nullptr};
    // As the program starts: the windows share one OpenGL context, which is asked.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const auto renderer = SessionRenderer();

    browser::ChooseSceneGraph();

    const bool software = renderer.empty() || browser::IsSoftwareRenderer(renderer);
    // The backend named "software" is the software scene graph; an empty name, Qt's default.
    EXPECT_EQ(QQuickWindow::sceneGraphBackend().toStdString(), software ? "software" : "")
        << "renderer: " << renderer;
}

} // namespace

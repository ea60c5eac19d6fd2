#pragma once

#include <optional>
#include <string>

// Whether the OpenGL of an X session runs on the processor, told before any OpenGL context
// exists. There the program asks Qt for no OpenGL integration on X at all: the pages are drawn
// by Qt Quick's software scene graph and the engine runs with its GPU off anyway, so the shared
// context Qt would make draws nothing and only maps Mesa's rasteriser and LLVM into the process.
// Where a graphics device may serve OpenGL, Qt's default stays (and the scene graph is chosen by
// asking the context, see SceneGraph.h). Plain logic; SoftwareOpenGlChoice (OpenGlChoice.h)
// applies it.
namespace browser {

inline constexpr const char* kXcbGlIntegrationVariable = "QT_XCB_GL_INTEGRATION";

// What start-up can see of the session's OpenGL without making a context. An unset variable
// and an empty one are the same.
struct OpenGlFacts
{
    std::string qtPlatform;     // QT_QPA_PLATFORM once the program has chosen (DisplayPlatform.h)
    std::string waylandDisplay; // WAYLAND_DISPLAY
    std::string glIntegration;  // QT_XCB_GL_INTEGRATION: the user's own choice, kept as it is
    std::string alwaysSoftware; // LIBGL_ALWAYS_SOFTWARE, Mesa's switch to its rasterisers
    std::string galliumDriver;  // GALLIUM_DRIVER, Mesa's choice of driver
    bool renderNode = false;    // a DRI render node (/dev/dri/renderD*) is there
    bool nvidiaDevice = false;  // NVIDIA's own driver's device (/dev/nvidiactl) is there
};

// True where the program runs on X, the user has not chosen an integration and OpenGL can only
// run on the processor: Mesa is told to (LIBGL_ALWAYS_SOFTWARE true, GALLIUM_DRIVER one of its
// rasterisers), or there is no device a driver could render on (no render node, no NVIDIA
// device), as under Xvfb on a machine without a graphics card or in most containers.
bool IsSoftwareOpenGl(const OpenGlFacts& facts);

// The facts of this process's environment and devices.
OpenGlFacts CurrentOpenGlFacts();

} // namespace browser

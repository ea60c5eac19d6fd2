#pragma once

#include <string_view>

namespace browser {

// Whether an OpenGL renderer name is that of a rasteriser running on the processor (Mesa's
// llvmpipe, softpipe and swrast), not of a graphics device.
bool IsSoftwareRenderer(std::string_view renderer);

// Where the OpenGL in use is itself software, or none can be had, the browsers draw their pages
// with Qt Quick's software scene graph, which does the same work in less time and memory than
// running the OpenGL one on the processor. Where a graphics device serves OpenGL, Qt's default
// stays. softwareOpenGl: start-up has told already that the OpenGL runs on the processor and
// asked Qt for no OpenGL (SoftwareOpenGl.h), so no context is made to ask. Call once, after the
// application object exists and before the first browser.
void ChooseSceneGraph(bool softwareOpenGl = false);

} // namespace browser

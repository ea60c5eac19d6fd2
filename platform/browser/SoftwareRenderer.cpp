/*
 * Searches the renderer's text for a software rasteriser's name at any position, matching case, so
 * "Mesa llvmpipe" matches and "LLVMPIPE" does not.
 */
#include "SceneGraph.h"

#include <array>

namespace browser {

bool IsSoftwareRenderer(std::string_view renderer)
{
    constexpr std::array<std::string_view, 3> software{"llvmpipe", "softpipe",
                                                       "Software Rasterizer"};
    for (auto name : software)
        if (renderer.find(name) != std::string_view::npos)
            return true;
    return false;
}

} // namespace browser

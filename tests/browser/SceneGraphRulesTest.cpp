/*
 * Checks, from the renderer's name alone, whether OpenGL runs on the processor or on a device, so
 * no OpenGL context is needed.
 */
#include "platform/browser/SceneGraph.h"

#include <gtest/gtest.h>

namespace {

struct RendererCase
{
    const char* name;
    const char* renderer;
    bool software;
};

// Renderer names as Mesa and the vendors' drivers give them.
constexpr RendererCase kRendererCases[] = {
    {"Llvmpipe", "llvmpipe (LLVM 15.0.6, 256 bits)", true},
    {"Softpipe", "softpipe", true},
    {"Swrast", "Software Rasterizer", true},
    {"IntelMesa", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
    {"AmdMesa", "AMD Radeon RX 6600 (navy_flounder, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
    {"Nvidia", "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
    {"VirtualDevice", "virgl (Mesa)", false},
    {"Empty", "", false},
};

class IsSoftwareRendererTest : public testing::TestWithParam<RendererCase>
{
};

TEST_P(IsSoftwareRendererTest, TellsProcessorRasterisersFromDevices)
{
    // "LLVM" in a name decides nothing, as both llvmpipe and the AMD device's name hold it. An
    // empty name counts as not software, so a caller that gets no name must treat that case
    // itself.
    EXPECT_EQ(browser::IsSoftwareRenderer(GetParam().renderer), GetParam().software);
}

INSTANTIATE_TEST_SUITE_P(Renderers, IsSoftwareRendererTest, testing::ValuesIn(kRendererCases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace

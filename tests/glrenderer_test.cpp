// Which OpenGL renderers the window takes for software rasterisers, from the names that
// drivers give themselves: a GPU's name may mention LLVM (its shader compiler) and still be a
// GPU; a layer over a software rasteriser names it in brackets.
#include <string_view>

#include <gtest/gtest.h>

#include "display/window/glrenderer.h"

namespace {

struct Case {
    std::string_view renderer;
    bool software;
};

TEST(GlRenderer, TellsSoftwareRasterisersFromGpus)
{
    const Case cases[] = {
        // clang-format off
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11", true},
        {"Software Rasterizer", true},
        {"swrast", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"D3D12 (Microsoft Basic Render Driver)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"Google SwiftShader", true},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"virgl (AMD Radeon RX 6600)", false},
        {"D3D12 (Intel(R) UHD Graphics 620)", false},
        {"Apple M1", false},
        {"", false},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(display::is_software_rasteriser(c.renderer), c.software) << c.renderer;
}

}  // namespace

// Saving and restoring the whole state, and codes the library doesn't define.
#include <functional>
#include <limits>
#include <string>

#include "rast_fixture.h"

namespace rast_test {
namespace {

// Every piece of state set to something other than its default.
void set_everything() {
    // Every value here differs from the default, so the block saved after this function differs
    // from the one taken right after set-up.
    rastDepthBufferMode(2);
    rastDepthBufferFunction(3);
    rastDepthMask(0);
    rastAlphaTestFunction(4);
    rastAlphaTestReferenceValue(77);
    rastClipWindow(3, 4, 500, 400);
    rastCullMode(1);
    rastColorCombine(3, 1, 1, 1, 0);
    rastAlphaCombine(3, 8, 1, 1, 0);
    rastAlphaBlendFunction(1, 5, 4, 0);
    rastConstantColorValue(0x80402010u);
    rastTexCombine(0, 7, 2, 1, 8, 0, 0);
    rastTexCombine(1, 1, 0, 1, 0, 0, 0);
    rastFogMode(2);
    rastFogColorValue(0x00112233u);
    uint8_t table[RAST_FOG_TABLE_SIZE];
    for (int i = 0; i < RAST_FOG_TABLE_SIZE; ++i) table[i] = uint8_t(i * 4);
    rastFogTable(table);
    for (int32_t unit = 0; unit < 2; ++unit) {
        rastTexFilterMode(unit, 1, 1);
        rastTexMipMapMode(unit, 1, 0);
        rastTexLodBiasValue(unit, 0.5f);
        rastTexClampMode(unit, 1, 0);
    }
    // Static so the buffer outlives the call and starts zeroed; it holds the 64 x 64 and 32 x 32
    // levels.
    static uint16_t texels[64 * 64 + 32 * 32];
#if RIPLA_GEN == 2
    RastTexInfo info{3, 2, 3, RAST_TEXFMT_RGB_565, texels};  // 64 x 64, two levels
    rastHints(RAST_HINT_STWHINT, RAST_HINT_UNIT1_OWN_ST);
#else
    // The same 64 x 64 two-level texture in generation 3 codes: tex_info(6, 6, 2) gives smallest 6
    // - 1 = 5, largest 6, aspect 0; in generation 2 it gives large 8 - 6 = 2, small 2 + 1 = 3,
    // aspect 3.
    RastTexInfo info{5, 6, 0, RAST_TEXFMT_RGB_565, texels};
    rastVertexLayout(RAST_PARAM_ST1, 40, 1);
#endif
    // Address 4096 keeps this texture apart from the 8 x 8 one the save test sources at 0.
    ASSERT_TRUE(rastTexDownloadMipMap(0, 4096, 3, &info));
    rastTexSource(0, 4096, 3, &info);
}

using RastState_ = RastTest;

TEST_F(RastState_, SaveAndRestoreIsExact) {
    std::vector<uint8_t> defaults = saved_state();
    set_everything();
    std::vector<uint8_t> changed = saved_state();
    EXPECT_NE(changed, defaults);

    // Both directions: defaults over the changes, then the changes over the defaults, must each
    // come back byte for byte.
    restore_state(defaults);
    EXPECT_EQ(saved_state(), defaults);
    restore_state(changed);
    EXPECT_EQ(saved_state(), changed);

    // Every single call is part of the saved state.
    const std::vector<std::function<void()>> calls = {
        [] { rastDepthBufferMode(0); },        [] { rastDepthBufferFunction(7); },
        [] { rastDepthMask(1); },              [] { rastAlphaTestFunction(7); },
        [] { rastAlphaTestReferenceValue(1); }, [] { rastClipWindow(0, 0, 640, 480); },
        [] { rastCullMode(0); },               [] { rastColorCombine(1, 0, 0, 0, 0); },
        [] { rastAlphaCombine(1, 0, 0, 0, 0); }, [] { rastAlphaBlendFunction(4, 0, 4, 0); },
        [] { rastConstantColorValue(0); },     [] { rastTexCombine(0, 1, 0, 1, 0, 0, 0); },
        [] { rastTexCombine(1, 0, 0, 0, 0, 0, 0); }, [] { rastFogMode(0); },
        [] { rastFogColorValue(0); },
        [] {
            uint8_t zero[RAST_FOG_TABLE_SIZE] = {};
            rastFogTable(zero);
        },
        [] { rastTexFilterMode(1, 0, 0); },    [] { rastTexMipMapMode(1, 0, 0); },
        [] { rastTexLodBiasValue(1, -1.0f); }, [] { rastTexClampMode(1, 0, 1); },
        [] { unit1_own_coordinates(false); },
        [] {
            static uint16_t texels[8 * 8];
#if RIPLA_GEN == 2
            // An 8 x 8 single level: large 8 - 3 = 5, small 5, aspect 3; a different texture and
            // address from the one set_everything sources.
            RastTexInfo info{5, 5, 3, RAST_TEXFMT_RGB_565, texels};
#else
            RastTexInfo info{3, 3, 0, RAST_TEXFMT_RGB_565, texels};
#endif
            rastTexSource(0, 0, 3, &info);
        },
    };
    // Each call starts from the changed block and sets a value other than set_everything's, e.g.
    // depth mode 0 against 2; the block must change, and restoring must bring it back exactly.
    for (size_t i = 0; i < calls.size(); ++i) {
        restore_state(changed);
        calls[i]();
        EXPECT_NE(saved_state(), changed) << "call " << i << " is not saved";
        restore_state(changed);
        EXPECT_EQ(saved_state(), changed) << "call " << i << " is not restored";
    }
}

#if RIPLA_GEN == 3
TEST_F(RastState_, RestoreBringsBackTheVertexLayout) {
    // A red vertex colour shows only while the saved layout reads colours.
    std::vector<uint8_t> with_colour = saved_state();
    // Offset 0 with the last argument 0 turns colour reading off in the layout, so the red vertex
    // colour is not read.
    rastVertexLayout(RAST_PARAM_RGB, 0, 0);
    Vert a{100, 100}, b{200, 100}, c{100, 200};
    a.r = b.r = c.r = 255;
    draw(a, b, c);
    EXPECT_EQ(pixel(110, 110), 0) << "colour switched off reads as 0";
    restore_state(with_colour);
    draw(a, b, c);
    EXPECT_EQ(pixel(110, 110), rgb565(255, 0, 0));
}
#endif

TEST_F(RastState_, UndefinedCodesLeaveStateUnchanged) {
    set_everything();
    std::vector<uint8_t> before = saved_state();
    // Each code lies outside the accepted ones, e.g. depth mode 1 while 0 and 2 are used
    // elsewhere, or texture format 11; the calls run one after another without restoring, so any
    // that changes state also fails every later comparison.
    const std::vector<std::function<void()>> calls = {
        [] { rastDepthBufferMode(1); },
        [] { rastDepthBufferMode(-1); },
        [] { rastDepthBufferFunction(8); },
        [] { rastDepthMask(2); },
        [] { rastAlphaTestFunction(-1); },
        [] { rastCullMode(2); },
        [] { rastOrigin(1); },
        [] { rastColorCombine(2, 0, 0, 0, 0); },
        [] { rastColorCombine(1, 3, 0, 0, 0); },
        [] { rastColorCombine(1, 0, 2, 0, 0); },
        [] { rastColorCombine(1, 0, 0, 3, 0); },
        [] { rastColorCombine(1, 0, 0, 0, 2); },
        [] { rastAlphaCombine(99, 0, 0, 0, 0); },
        [] { rastAlphaBlendFunction(2, 0, 4, 0); },
        [] { rastAlphaBlendFunction(4, 0, 4, 9); },
        [] { rastTexCombine(2, 1, 0, 1, 0, 0, 0); },
        [] { rastTexCombine(-1, 1, 0, 1, 0, 0, 0); },
        [] { rastTexCombine(0, 4, 0, 1, 0, 0, 0); },
        [] { rastTexCombine(0, 1, 0, 1, 0, 0, 3); },
        [] { rastFogMode(1); },
        [] { rastFogTable(nullptr); },
        [] { rastTexFilterMode(0, 2, 0); },
        [] { rastTexFilterMode(2, 0, 0); },
        [] { rastTexMipMapMode(0, 2, 0); },
        [] { rastTexLodBiasValue(0, std::numeric_limits<float>::quiet_NaN()); },
        [] { rastTexLodBiasValue(0, 100.0f); },
        [] { rastTexLodBiasValue(5, 0.0f); },
        [] { rastTexClampMode(0, 2, 0); },
        [] { rastTexSource(0, 0, 3, nullptr); },
        [] { rastTexSource(0, 0, 1, nullptr); },
        [] {
            static uint16_t texels[8];
            RastTexInfo bad{0, 0, 0, 11, texels};  // no format 11
            rastTexSource(0, 0, 3, &bad);
        },
#if RIPLA_GEN == 2
        [] { rastHints(1, 0); },
#else
        [] { rastCoordinateSpace(1); },
        [] { rastVertexLayout(0x02, 0, 1); },
        [] { rastVertexLayout(RAST_PARAM_XY, -4, 1); },
        [] { rastVertexLayout(RAST_PARAM_XY, 0, 2); },
#endif
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        calls[i]();
        EXPECT_EQ(saved_state(), before) << "call " << i;
    }
}

TEST_F(RastState_, ABlockNotWrittenByTheLibraryIsIgnored) {
    set_everything();
    std::vector<uint8_t> before = saved_state();
    std::vector<uint8_t> zeros(before.size(), 0), ones(before.size(), 0xff);
    // All-zero and all-0xff blocks of the right size, and a null pointer, must each leave the
    // state exactly as it was.
    restore_state(zeros);
    EXPECT_EQ(saved_state(), before);
    restore_state(ones);
    EXPECT_EQ(saved_state(), before);
    rastSetState(nullptr);
    EXPECT_EQ(saved_state(), before);
}

TEST_F(RastState_, DisplayOpenStartsFromTheDefaults) {
    std::vector<uint8_t> defaults = saved_state();
    set_everything();
    close_display(context_);
    context_ = open_display();
    ASSERT_TRUE(context_);
    // The layout is declared again because in generation 3 it is part of the saved state, and the
    // defaults were taken after the fixture declared it.
    declare_app_layout();
    EXPECT_EQ(saved_state(), defaults);
}

}  // namespace
}  // namespace rast_test

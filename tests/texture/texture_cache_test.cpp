// The texture cache against the library's own texture memory: where each
// placement lands, what it traces, and that the library samples there the
// texture the cache says is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/rast/front/rast_fixture.h"
#include "texture/cache_trace.h"
#include "texture/mip_levels.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

namespace {

// The cache's trace, switched on and caught between the two.
void begin_trace() {
    setenv("RIPLA_TRACE_CACHE", "1", 1);
    testing::internal::CaptureStderr();
}
std::string end_trace() {
    unsetenv("RIPLA_TRACE_CACHE");
    return testing::internal::GetCapturedStderr();
}

constexpr uint32_t K = 1024;
const char FIT[] = "CACHE: fit just fine at the end\n";
const char NO_FIT[] = "CACHE: didn't fit at end: ";

// Texture shapes by their size in texture memory (format 10, one level).
struct Shape {
    int32_t lw, lh, levels;
};
constexpr Shape S128K{8, 8, 1}, S64K{8, 7, 1}, S32K{7, 7, 1};
constexpr Shape S160K{8, 8, 2};  // 128K + 32K

class TextureCacheTest : public ::testing::Test {
protected:
    void start(const char* board) {
        rast_test::start_library(board);
        context_ = rast_test::open_display();
        ASSERT_TRUE(context_);
        rast_test::declare_app_layout();
        rastColorCombine(3, 8, 0, 1, 0);  // the texel straight to the pixel
        cache_ = TextureCache{0, 0, nullptr, nullptr};
    }
    void TearDown() override {
        for (TextureImage& t : textures_) free_texture_texels(&t);
        rastShutdown();
        unsetenv("RIPLA_BOARD");
    }

    // A uniform texture, each one its own colour.
    TextureImage* make(Shape shape) {
        TextureImage& t = textures_.emplace_back();
        reset_texture_image(&t);
        const MipCodes codes = mip_codes(shape.lw, shape.lh, shape.levels - 1);
        t.small_lod = codes.small_lod;
        t.large_lod = codes.large_lod;
        t.aspect = codes.aspect;
        t.format = TEXTURE_FORMAT_RGB_565;
        const uint32_t n = mip_chain_pixels(1u << shape.lw, 1u << shape.lh, shape.levels - 1);
        t.data = allocate_texels(n);
        t.owns_data = 1;
        const uint16_t colour = colour_of(&t);
        for (uint32_t i = 0; i < n; ++i) t.data[i] = colour;
        return &t;
    }
    uint16_t colour_of(const TextureImage* t) const {
        for (size_t i = 0; i < textures_.size(); ++i)
            if (&textures_[i] == t) return uint16_t(0x1000 + 0x0841 * i);
        return 0;
    }
    TextureImage* place(Shape shape) {
        TextureImage* t = make(shape);
        place_texture(&cache_, t);
        return t;
    }
    uint32_t address(const TextureImage* t) const { return t->residency[0].start_address; }
    const TextureResidency& entry(const TextureImage* t) const { return t->residency[0]; }

    // The list from first to last, checked against the links back.
    std::vector<const TextureImage*> list() const {
        std::vector<const TextureImage*> out;
        const TextureImage* prev = nullptr;
        for (const TextureImage* t = cache_.first; t; t = t->residency[0].next) {
            EXPECT_EQ(t->residency[0].prev, prev);
            EXPECT_EQ(t->residency[0].resident, 1);
            out.push_back(t);
            prev = t;
        }
        EXPECT_EQ(cache_.last, prev);
        return out;
    }

    static void expect_not_resident(const TextureImage* t) {
        const TextureResidency& e = t->residency[0];
        EXPECT_EQ(e.start_address, NOT_RESIDENT_ADDRESS);
        EXPECT_EQ(e.resident, 0);
        EXPECT_EQ(e.last_used, 0u);
        EXPECT_EQ(e.prev, nullptr);
        EXPECT_EQ(e.next, nullptr);
    }

    // Every resident texture, made the source, is what the library draws.
    void expect_samples_all() {
        for (const TextureImage* t : list()) {
            select_texture(&cache_, const_cast<TextureImage*>(t));
            rast_test::Vert a{10, 10}, b{60, 10}, c{10, 60};
            rast_test::draw(a, b, c);
            EXPECT_EQ(pixel(), colour_of(t)) << "texture at " << address(t);
        }
    }
    static uint16_t pixel() {
        uint16_t p = 0;
        EXPECT_TRUE(rastReadRegion(1, 20, 20, 1, 1, 2, &p));
        return p;
    }

    TextureCache cache_{};
    std::deque<TextureImage> textures_;  // stable addresses
    rast_test::Context context_{};
};

TEST_F(TextureCacheTest, PlacesAtTheEndUpToTheTwoMegabyteLine) {
    struct Case {
        const char* name;
        std::vector<Shape> shapes;
        std::vector<uint32_t> addresses;
        int32_t gaps;
    };
    const std::vector<Shape> fifteen(15, S128K);
    auto then = [&](std::vector<Shape> more) {
        std::vector<Shape> all = fifteen;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const Case cases[] = {
        {"from the lowest address on", {S128K, S32K, S64K}, {0, 128 * K, 160 * K}, 0},
        {"ending exactly at the line", then({S128K}), {0x1E0000}, 0},
        {"would cross the line: starts on it", then({S64K, S128K}), {0x1E0000, 0x200000}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("texmem=3145728");
        begin_trace();
        std::vector<TextureImage*> placed;
        for (Shape s : c.shapes) placed.push_back(place(s));
        std::string expected_trace;
        for (size_t i = 0; i < c.shapes.size(); ++i) expected_trace += FIT;
        EXPECT_EQ(end_trace(), expected_trace);
        const size_t first_checked = placed.size() - c.addresses.size();
        for (size_t i = 0; i < c.addresses.size(); ++i)
            EXPECT_EQ(address(placed[first_checked + i]), c.addresses[i]) << i;
        EXPECT_EQ(placed[0]->mem_size, 128 * K);
        EXPECT_EQ(cache_.gap_count, c.gaps);
        EXPECT_EQ(cache_.first, placed.front());
        EXPECT_EQ(list().size(), placed.size());
        expect_samples_all();
        TearDown();
        textures_.clear();
    }
}

TEST_F(TextureCacheTest, GapsFirstFitInAddressOrderAndNeverAcrossTheLine) {
    start("texmem=3145728");
    std::vector<TextureImage*> a;
    for (int i = 0; i < 15; ++i) a.push_back(place(S128K));  // up to 0x1E0000
    TextureImage* x = place(S64K);                           // 0x1E0000
    TextureImage* x2 = place(S64K);                          // 0x1F0000, ends on the line
    TextureImage* y = place(S128K);                          // 0x200000
    TextureImage* w = place(S128K);                          // 0x220000
    TextureImage* r = place(S128K);                          // 0x240000
    for (int i = 0; i < 5; ++i) place(S128K);                // full at 0x300000
    ASSERT_EQ(address(x2), 0x1F0000u);
    ASSERT_EQ(cache_.gap_count, 0);

    release_texture(&cache_, x);  // gap 0x1E0000..0x1F0000, wholly below the line
    release_texture(&cache_, y);
    release_texture(&cache_, w);  // gap 0x200000..0x240000
    EXPECT_EQ(cache_.gap_count, 2);

    // 160K from 0x1E0000 would cross the line inside a gap that ends below
    // it: that gap is skipped, the next one above the line taken.
    begin_trace();
    TextureImage* v = place(S160K);
    EXPECT_EQ(end_trace(),
              std::string(NO_FIT) + "putting it in fragmented memory: 2097152 - 2260992\n");
    EXPECT_EQ(address(v), 0x200000u);
    EXPECT_EQ(entry(v).prev, x2);
    EXPECT_EQ(entry(v).next, r);
    EXPECT_EQ(cache_.gap_count, 2);

    // A gap across the line: the texture starts on the line, not at the gap.
    release_texture(&cache_, x2);
    release_texture(&cache_, v);  // gap 0x1E0000..0x240000
    EXPECT_EQ(cache_.gap_count, 1);
    begin_trace();
    TextureImage* u = place(S160K);
    EXPECT_EQ(end_trace(),
              std::string(NO_FIT) + "putting it in fragmented memory: 2097152 - 2260992\n");
    EXPECT_EQ(address(u), 0x200000u);
    EXPECT_EQ(entry(u).prev, a.back());
    EXPECT_EQ(cache_.gap_count, 2);
    expect_samples_all();
}

TEST_F(TextureCacheTest, ReplacesTheLeastRecentlyUsedTextureThatIsLargeEnough) {
    start("texmem=262144");
    TextureImage* a = place(S128K);
    TextureImage* b = place(S128K);
    a->residency[0].last_used = 100;
    b->residency[0].last_used = 200;

    begin_trace();
    TextureImage* c = place(S128K);
    EXPECT_EQ(end_trace(),
              std::string(NO_FIT) + "replaced, caused fragmentation? NO\n");
    EXPECT_EQ(address(c), 0u);
    expect_not_resident(a);
    EXPECT_EQ(list(), (std::vector<const TextureImage*>{c, b}));

    // The replaced texture comes back on its next selection.
    c->residency[0].last_used = 300;
    begin_trace();
    select_texture(&cache_, a);
    EXPECT_EQ(end_trace(),
              std::string("Cache miss!!!!\n") + NO_FIT + "replaced, caused fragmentation? NO\n");
    EXPECT_EQ(address(a), 128 * K);
    expect_not_resident(b);

    // A smaller texture in a larger one's place leaves a gap.
    c->residency[0].last_used = 50;
    a->residency[0].last_used = 400;
    begin_trace();
    TextureImage* d = place(S64K);
    EXPECT_EQ(end_trace(),
              std::string(NO_FIT) + "replaced, caused fragmentation? YES\n");
    EXPECT_EQ(address(d), 0u);
    EXPECT_EQ(cache_.gap_count, 1);

    // The gap comes before any victim; then, on equal times, the lower
    // address goes.
    d->residency[0].last_used = 500;
    a->residency[0].last_used = 500;
    TextureImage* e = place(S64K);
    EXPECT_EQ(address(e), 64 * K) << "the gap";
    e->residency[0].last_used = 500;
    EXPECT_EQ(cache_.gap_count, 0);
    TextureImage* f = place(S64K);
    EXPECT_EQ(address(f), 0u) << "equal times: the one met first";
    expect_not_resident(d);
    expect_samples_all();
}

// A hit counts as a use: of two textures, the one selected last stays when
// a third needs a place, though it was placed first.
TEST_F(TextureCacheTest, ASelectionMarksTheTextureUsed) {
    auto set_clock = [](uint32_t ms) {
        clock_start(true, ms);
        clock_on_present();
    };
    start("texmem=262144");
    set_clock(1000);
    TextureImage* a = place(S128K);
    set_clock(2000);
    TextureImage* b = place(S128K);
    EXPECT_EQ(entry(a).last_used, 1000u);
    set_clock(3000);
    select_texture(&cache_, a);
    EXPECT_EQ(entry(a).last_used, 3000u);
    set_clock(4000);
    TextureImage* c = place(S128K);
    clock_start(false, 0);
    expect_not_resident(b);
    EXPECT_EQ(address(c), 128 * K);
    EXPECT_EQ(list(), (std::vector<const TextureImage*>{a, c}));
    expect_samples_all();
}

TEST_F(TextureCacheTest, EvictsFromTheBottomWhenNoTextureIsLargeEnough) {
    struct Case {
        const char* name;
        const char* board;
        int resident;  // 64K textures filling the memory
        Shape incoming;
        size_t evicted;  // from the bottom
    };
    const Case cases[] = {
        {"until the space above the lowest address holds it", "texmem=262144", 4, S128K, 2},
        // 128K + 32K + 8K: more than two of them free.
        {"until none is left", "texmem=196608", 3, {8, 8, 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.board);
        std::vector<TextureImage*> small;
        for (int i = 0; i < c.resident; ++i) small.push_back(place(S64K));
        begin_trace();
        TextureImage* t = place(c.incoming);
        EXPECT_EQ(end_trace(),
                  std::string(NO_FIT) + "removed a bunch of textures to make this one fit\n");
        EXPECT_EQ(address(t), 0u);
        std::vector<const TextureImage*> expected = {t};
        for (size_t i = 0; i < small.size(); ++i) {
            if (i < c.evicted) expect_not_resident(small[i]);
            else expected.push_back(small[i]);
        }
        EXPECT_EQ(list(), expected);
        EXPECT_EQ(cache_.gap_count, 0);
        expect_samples_all();
        TearDown();
        textures_.clear();
    }
}

TEST_F(TextureCacheTest, DefragmentsOnlyFrom666Gaps) {
    struct Case {
        int32_t gap_count;
        const char* between;  // trace between the two fixed parts
        uint32_t b_address;   // where B is after the placement's defragmentation
    };
    const Case cases[] = {{665, "", 128 * K}, {666, "DEFRAGING....\n", 64 * K}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap_count);
        start("texmem=262144");
        TextureImage* a = place(S64K);
        TextureImage* x = place(S64K);
        TextureImage* b = place(S128K);  // full
        release_texture(&cache_, x);
        cache_.gap_count = c.gap_count;  // as if many more gaps were open
        a->residency[0].last_used = 1000;
        b->residency[0].last_used = 10;
        begin_trace();
        TextureImage* n = place(S128K);
        EXPECT_EQ(end_trace(),
                  std::string(NO_FIT) + c.between + "replaced, caused fragmentation? NO\n");
        // Defragmentation moved B down; the placement then went on to
        // replace it where it now was, not to the end that it freed.
        EXPECT_EQ(address(n), c.b_address);
        expect_not_resident(b);
        EXPECT_EQ(list(), (std::vector<const TextureImage*>{a, n}));
        expect_samples_all();
        TearDown();
        textures_.clear();
    }
}

TEST_F(TextureCacheTest, ReleaseKeepsTheNeighboursLinkedAndZeroesTheRecord) {
    start("texmem=262144");
    TextureImage* a = place(S32K);
    TextureImage* b = place(S32K);
    TextureImage* c = place(S32K);
    release_texture(&cache_, b);
    EXPECT_EQ(list(), (std::vector<const TextureImage*>{a, c}));
    EXPECT_EQ(cache_.gap_count, 1);
    TextureImage zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(b, &zero, sizeof zero), 0);
    release_texture(&cache_, c);
    EXPECT_EQ(cache_.last, a);
    EXPECT_EQ(list(), (std::vector<const TextureImage*>{a}));
    EXPECT_EQ(cache_.gap_count, 0);
    release_texture(&cache_, a);
    EXPECT_EQ(cache_.first, nullptr);
    EXPECT_EQ(cache_.last, nullptr);
    // Released texels are gone: a later texture reuses the lowest address.
    TextureImage* d = place(S32K);
    EXPECT_EQ(address(d), 0u);
    expect_samples_all();
}

TEST_F(TextureCacheTest, RefreshDownloadsAgainWhereTheTextureIs) {
    start("texmem=262144");
    TextureImage* a = place(S64K);
    TextureImage* b = place(S64K);
    a->residency[0].last_used = 77;
    // Another chain over A's memory, as after the display was reopened.
    const RastTexInfo other{b->small_lod, b->large_lod, b->aspect, b->format, b->data};
    ASSERT_TRUE(rastTexDownloadMipMap(0, address(a), 3, &other));
    refresh_texture(&cache_, a);
    EXPECT_EQ(address(a), 0u);
    EXPECT_EQ(entry(a).last_used, 77u);
    TextureImage* c = make(S32K);
    refresh_texture(&cache_, c);  // not resident: placed
    EXPECT_EQ(address(c), 128 * K);
    expect_samples_all();
}

TEST_F(TextureCacheTest, ATextureLargerThanTheUnitsMemoryStaysOut) {
    start("texmem=65536");
    TextureImage* small = place(S32K);
    begin_trace();
    TextureImage* big = place(S128K);
    select_texture(&cache_, big);
    EXPECT_EQ(end_trace(),
              "CACHE: 131072 bytes fit nowhere in this unit's 65536\n"
              "Cache miss!!!!\n"
              "CACHE: 131072 bytes fit nowhere in this unit's 65536\n");
    expect_not_resident(big);
    EXPECT_EQ(big->mem_size, 0u);
    EXPECT_EQ(list(), (std::vector<const TextureImage*>{small}));
    expect_samples_all();
}

}  // namespace

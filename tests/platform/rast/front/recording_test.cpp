// A recorded session replays to the same frames; damaged recordings are
// reported, never crash.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/recording.h"
#include "tools/rast_replay/replay.h"
#include "rast_fixture.h"

namespace rast_test {
namespace {

// Builds a per-process scratch path under TMPDIR, or /tmp when TMPDIR is unset or empty; the
// generation and process id keep parallel runs apart, e.g. generation 3, name "session" and pid
// 4242 give /tmp/ripla_rast3_session_4242.
std::string temp_path(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/ripla_rast" + std::to_string(RIPLA_GEN) + "_" +
           name + "_" + std::to_string(::getpid());
}

// Reads the whole file as raw bytes in one pass; the first test asserts the result is longer than
// the header, so an unreadable file shows up there.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the 512 x 384 back buffer (buffer 1) with a stride of 1024 bytes, two per pixel, and
// hashes its 393216 bytes; the size must match the display record_session opens, because replay
// checksums are compared with these.
uint64_t back_buffer_checksum() {
    std::vector<uint16_t> pixels(512 * 384);
    EXPECT_TRUE(rastReadRegion(1, 0, 0, 512, 384, 1024, pixels.data()));
    return rast::rec::fnv1a(pixels.data(), pixels.size() * 2);
}

// Records a short session with every kind of call; returns the checksum of
// each frame as drawn.
std::vector<uint64_t> record_session(const std::string& path) {
    // Recording is switched on by the environment at rastInit, so the variable is set just before
    // it and cleared just after, keeping later starts of the library, replays included, from
    // recording too.
    setenv("RIPLA_RAST_RECORD", path.c_str(), 1);
    // A 65536-byte texture memory makes rastTexMaxAddress(0) equal 65536 for the download below.
    setenv("RIPLA_BOARD", "texmem=65536,name=Recorded", 1);
    rastInit();
    unsetenv("RIPLA_RAST_RECORD");
    unsetenv("RIPLA_BOARD");
#if RIPLA_GEN == 2
    // Queries go into the session too, so the recording holds every kind of call, including ones
    // that draw nothing.
    RastHwConfig hw;
    rastQueryHardware(&hw);
#else
    int32_t units;
    rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &units);
    rastGetString(RAST_STRING_HARDWARE);
#endif
    rastSelectBoard(0);
    Context context = open_display(RAST_RES_512x384, 3);
    EXPECT_TRUE(context);
    declare_app_layout();
    rastDepthBufferMode(2);
    rastDepthBufferFunction(3);
    uint8_t fog[RAST_FOG_TABLE_SIZE];
    for (int i = 0; i < RAST_FOG_TABLE_SIZE; ++i) fog[i] = uint8_t(i < 40 ? 0 : 200);
    rastFogTable(fog);
    rastFogMode(2);
    std::vector<uint16_t> texels(16 * 16 + 8 * 8);
    // 16 x 16 plus 8 x 8 texels, the two levels that tex_info(4, 4, 2, ...) describes, filled from
    // a multiplied and shifted index to give varied texels.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint16_t(i * 2654435761u >> 7);
    RastTexInfo info = tex_info(4, 4, 2, RAST_TEXFMT_RGB_565, texels.data());
    // The chain sits at the top of memory: levels of 512 and 128 bytes need 640, so with 65536
    // bytes the address is 64896; the source call repeats the same expression so it points at the
    // downloaded texels.
    rastTexDownloadMipMap(0, rastTexMaxAddress(0) - rastTexMemRequired(3, &info), 3, &info);
    rastTexSource(0, rastTexMaxAddress(0) - rastTexMemRequired(3, &info), 3, &info);
    rastTexFilterMode(0, 1, 1);
    rastTexLodBiasValue(0, 0.5f);

    std::vector<uint64_t> sums;
    for (int frame = 0; frame < 3; ++frame) {
        // The clear colour grows with the frame, 0x00102030 for frame 0 up to 0x00306090 for frame
        // 2, and the first vertex moves one pixel per frame, so each frame's image differs.
        rastBufferClear(0x00102030u * uint32_t(frame + 1), 0, 0xffff);
        rastColorCombine(3, 8, 0, 1, 0);
        Vert a{20.5f + frame, 30}, b{400, 50}, c{60, 350};
        a.r = 255, b.g = 255, c.b = 255;
        a.s0 = 0, b.s0 = 200, c.t0 = 250;
        a.oow = 1, b.oow = 0.5f, c.oow = 0.01f;
        draw(a, b, c);
        // State is saved after the first triangle and restored before the checksum, so the replay
        // must reproduce both calls and the next frame starts again from the first triangle's
        // settings.
        std::vector<uint8_t> saved = saved_state();
        rastColorCombine(1, 0, 0, 0, 0);
        rastAlphaBlendFunction(1, 5, 4, 0);
        Vert d{300, 300}, e{500, 310}, f{310, 380};
        d.r = e.r = f.r = 200, d.a = e.a = f.a = 128;
        draw(d, e, f);
        Record rd = to_record(d), re = to_record(e);
        rastDrawLine(&rd, &re);
#if RIPLA_GEN == 3
        Record strip[4] = {to_record(Vert{10, 200}), to_record(Vert{100, 200}),
                           to_record(Vert{10, 300}), to_record(Vert{100, 300})};
        const void* list[4] = {&strip[0], &strip[1], &strip[2], &strip[3]};
        rastDrawVertexArray(RAST_TRIANGLE_STRIP, 4, list);
        // The stride is sizeof(Record) because the array holds whole Record values, one per
        // vertex.
        rastDrawVertexArrayContiguous(RAST_POLYGON, 4, &strip[0], sizeof(Record));
#endif
        restore_state(saved);
        // The checksum is taken before the swap, while the frame is still in the back buffer.
        sums.push_back(back_buffer_checksum());
        rastBufferSwap(1);
    }
    uint16_t p;
    rastReadRegion(0, 0, 0, 1, 1, 2, &p);
    close_display(context);
    rastShutdown();
    // Recording stops only after shutdown; the caller reads the file once this returns.
    rast::rec::stop();
    return sums;
}

// Records one session for the whole suite; the members are static because SetUpTestSuite is
// static, and the file is deleted after the last test.
class RastRecording : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        path_ = temp_path("session");
        sums_ = record_session(path_);
        bytes_ = read_file(path_);
    }
    static void TearDownTestSuite() { std::remove(path_.c_str()); }

    static std::string path_;
    static std::vector<uint64_t> sums_;
    static std::vector<uint8_t> bytes_;
};
std::string RastRecording::path_;
std::vector<uint64_t> RastRecording::sums_;
std::vector<uint8_t> RastRecording::bytes_;

TEST_F(RastRecording, ReplayDrawsTheSameFrames) {
    ASSERT_GT(bytes_.size(), rast::rec::HEADER_BYTES);
    // The magic fills the first 8 bytes and the generation sits at byte 12; the damage test below
    // corrupts these same offsets.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes_.data()), 8), "RIPLAREC");
    EXPECT_EQ(bytes_[12], RIPLA_GEN) << "header names the generation";

    rast::rec::ReplayResult result;
    std::string error;
    ASSERT_TRUE(rast::rec::replay_file(&result, path_.c_str(), &error)) << error;
    EXPECT_EQ(result.generation, RIPLA_GEN);
    EXPECT_EQ(result.frame_checksums, sums_);
    EXPECT_GT(result.records, 30);
    EXPECT_GE(result.seconds, 0.0);
    // The last frame is kept as drawn, for comparing images.
    ASSERT_EQ(result.last_frame.size(), size_t(result.last_width) * size_t(result.last_height));
    ASSERT_FALSE(sums_.empty());
    // The kept image must hash to the last recorded sum, which was taken from the back buffer just
    // before the final swap.
    EXPECT_EQ(rast::rec::fnv1a(result.last_frame.data(), result.last_frame.size() * 2), sums_.back());

    // Twice in a row gives the same again: a replay starts from its own init.
    ASSERT_TRUE(rast::rec::replay(&result, bytes_.data(), bytes_.size(), &error)) << error;
    EXPECT_EQ(result.frame_checksums, sums_);
}

// A benchmark switches thread counts between frames from the swap hook: the
// frames stay the same, the hook sees every frame once, and each frame's
// time is counted within the whole.
TEST_F(RastRecording, TheSwapHookSeesEveryFrameAndMaySwitchThreads) {
    struct Seen {
        std::vector<size_t> frames;
    } seen;
    // The lambda captures nothing so it fits the hook; the user pointer carries Seen. Odd frames
    // run on 1 thread and even ones on 3, so the count changes between every pair of frames.
    const rast::rec::SwapHook hook{[](void* user, size_t frame) {
                                       static_cast<Seen*>(user)->frames.push_back(frame);
                                       rast::raster_set_threads(frame % 2 ? 1 : 3);
                                   },
                                   &seen};
    // The default count is put back before any assertion, so a failed replay cannot leave later
    // tests on the hook's last setting.
    const int32_t default_threads = rast::raster_threads();
    rast::rec::ReplayResult result;
    std::string error;
    const int ok = rast::rec::replay(&result, bytes_.data(), bytes_.size(), &error, &hook);
    rast::raster_set_threads(default_threads);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(result.frame_checksums, sums_);
    ASSERT_EQ(seen.frames.size(), sums_.size());
    for (size_t i = 0; i < seen.frames.size(); ++i) EXPECT_EQ(seen.frames[i], i);
    ASSERT_EQ(result.frame_seconds.size(), sums_.size());
    double sum = 0;
    for (double s : result.frame_seconds) {
        EXPECT_GE(s, 0.0);
        sum += s;
    }
    EXPECT_LE(sum, result.seconds + 1e-6);
}

TEST_F(RastRecording, DamagedRecordingsAreReportedNotCrashed) {
    rast::rec::ReplayResult result;
    std::string error;
    EXPECT_FALSE(rast::rec::replay_file(&result, (path_ + ".missing").c_str(), &error));
    EXPECT_NE(error, "");

    struct Damage {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // One byte each: the magic at 0, the version at 8 and the generation at 12, each set to a
    // value the header check must reject.
    const Damage header_damage[] = {{"magic", 0, 'X'}, {"version", 8, 9}, {"generation", 12, 4}};
    for (const Damage& d : header_damage) {
        std::vector<uint8_t> bad = bytes_;
        bad[d.offset] = d.value;
        error.clear();
        EXPECT_FALSE(rast::rec::replay(&result, bad.data(), bad.size(), &error)) << d.what;
        EXPECT_NE(error, "") << d.what;
    }
    std::vector<uint8_t> unknown = bytes_;
    unknown[rast::rec::HEADER_BYTES] = 0xee;  // operation of the first record
    EXPECT_FALSE(rast::rec::replay(&result, unknown.data(), unknown.size(), &error));

    // Every cut: a cut between records replays what is there, any other is an error.
    size_t at = rast::rec::HEADER_BYTES;
    std::vector<size_t> boundaries{at};
    // Walks the records: each record header holds its body length as a 32-bit value at byte 4,
    // read in host byte order, and the next record starts RECORD_HEADER_BYTES plus that length
    // further on; the walk must end exactly at the file's end.
    while (at < bytes_.size()) {
        uint32_t length;
        std::memcpy(&length, &bytes_[at + 4], 4);
        at += rast::rec::RECORD_HEADER_BYTES + length;
        boundaries.push_back(at);
    }
    ASSERT_EQ(at, bytes_.size());
    // Cuts in steps of 7 bytes; any cut inside the header is not a boundary and must fail, while a
    // cut exactly at the header's end is an empty but valid recording.
    for (size_t cut = 0; cut < bytes_.size(); cut += 7) {
        bool boundary = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        EXPECT_EQ(bool(rast::rec::replay(&result, bytes_.data(), cut, &error)), boundary) << cut;
    }

    // Scrambled bytes after the header: whatever they say, the replay ends.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> bad = bytes_;
        for (int k = 0; k < 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            // A linear congruential step picks each position past the header, so the header stays
            // intact and the damage is the same on every run; the result is ignored, only that the
            // replay returns matters.
            size_t pos = rast::rec::HEADER_BYTES + (seed >> 8) % (bad.size() - rast::rec::HEADER_BYTES);
            seed = seed * 1664525u + 1013904223u;
            bad[pos] = uint8_t(seed >> 24);
        }
        rast::rec::replay(&result, bad.data(), bad.size(), &error);
    }
    // Shuts down after the replays, each of which starts the library itself, so none of their
    // state reaches later tests.
    rastShutdown();
}

// A recording that cannot be written (a full disk) stops at the first
// failure with one line naming the file and the reason; drawing goes on.
TEST_F(RastRecording, AFailedWriteStopsTheRecordingWithOneLine) {
    testing::internal::CaptureStderr();
    // /dev/full opens but fails every write with ENOSPC, so the first write fails while drawing
    // goes on; the sums must still equal the good session's.
    const std::vector<uint64_t> sums = record_session("/dev/full");
    const std::string error = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sums, sums_);
    EXPECT_FALSE(rast::rec::active());
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_NE(error.find("'/dev/full'"), std::string::npos) << error;
    EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
}

}  // namespace
}  // namespace rast_test

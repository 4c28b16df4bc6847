// Loading the surfaces' textures at start-up, selecting them per frame and
// releasing them at shut-down, on one- and two-unit boards.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/surface_init.h"
#include "device/device_info.h"
#include "device/display.h"
#include "platform/os/os.h"
#include "settings/view_settings.h"
#include "surface/surface.h"
#include "texture/surface_textures.h"
#include "texture/texture_cache.h"
#include "texture/texture_image.h"

namespace {

// Runs the whole start-up and shut-down sequence twice on the headless platform, first with a
// two-unit board and then with a one-unit board. RIPLA_SCRIPT and RIPLA_RAST_RECORD are cleared so
// that an inherited value cannot change the run.
TEST(SurfaceInit, PlacesSelectsAndReleasesTheTextures) {
    setenv("RIPLA_PLATFORM", "headless", 1);
    unsetenv("RIPLA_SCRIPT");
    unsetenv("RIPLA_RAST_RECORD");
    for (int units : {2, 1}) {
        SCOPED_TRACE(units);
        setenv("RIPLA_BOARD", units == 2 ? "units=2" : "units=1", 1);
        // os_start, device_start and device_open_display come in this order before init_surface;
        // view_settings is reset so that each pass starts from defaults.
        ASSERT_TRUE(os_start());
        view_settings = ViewSettings{};
        ASSERT_TRUE(device_start());
        ASSERT_TRUE(device_open_display(7));

        ASSERT_EQ(init_surface(), 1);
        EXPECT_EQ(view_settings.bspline, 1);
        EXPECT_GT(surface_count, 0);
        EXPECT_EQ(base_texture.format, 10);
        EXPECT_EQ(environment_texture.format, 12);
        EXPECT_EQ(environment_texture.data[0] >> 12, 7) << "alpha 127";
        EXPECT_EQ(base_texture.residency[0].resident, 1);
        EXPECT_EQ(base_texture.residency[0].start_address, 0u);
        // Five terms, each a quarter of the one before, summing to 174592 bytes.
        EXPECT_EQ(base_texture.mem_size, 131072u + 32768 + 8192 + 2048 + 512);
        // The environment texture is placed only in unit 1's cache, and only on a two-unit board;
        // it is never placed in unit 0's.
        EXPECT_EQ(environment_texture.residency[1].resident, units == 2 ? 1 : 0);
        EXPECT_EQ(environment_texture.residency[0].resident, 0);

        // A frame brings back a texture that lost its place.
        unlink_texture(texture_cache(0), &base_texture);
        select_surface_textures(device_info.caches, texture_unit_count());
        EXPECT_EQ(base_texture.residency[0].resident, 1);
        refresh_surface_textures(device_info.caches, texture_unit_count());
        EXPECT_EQ(base_texture.residency[0].start_address, 0u);

        // The display is closed before free_surface; afterwards the texture record reads zero and
        // cache 0 is empty.
        device_close_display();
        free_surface();
        EXPECT_EQ(surface_count, 0);
        EXPECT_EQ(base_texture.data, nullptr);
        EXPECT_EQ(base_texture.residency[0].start_address, 0u) << "released: all zero";
        EXPECT_EQ(texture_cache(0)->first, nullptr);
        if (units == 2) {
            EXPECT_EQ(environment_texture.data, nullptr);
            EXPECT_EQ(texture_cache(1)->first, nullptr);
        } else {
            // Never placed on a one-unit board: the exit frees these texels.
            EXPECT_NE(environment_texture.data, nullptr);
            // Freed here so that the next pass starts with no texels left over from this one.
            free_texture_texels(&environment_texture);
        }
        // device_shutdown and os_stop undo the start calls so that the next pass can start again.
        device_shutdown();
        os_stop();
    }
    // RIPLA_BOARD is cleared so that later tests in this process see no board setting;
    // RIPLA_PLATFORM stays headless.
    unsetenv("RIPLA_BOARD");
}

// A directory holding only some of the data files, made the working
// directory for as long as it lives.
class DataDirectory {
public:
    // Records the working directory, builds /tmp/ripla-surface-init-<pid>/data with copies of the
    // listed files, and changes into it; the pid keeps concurrent test processes apart.
    explicit DataDirectory(std::initializer_list<const char*> files) {
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) home_ = cwd;
        root_ = "/tmp/ripla-surface-init-" + std::to_string(getpid());
        mkdir(root_.c_str(), 0755);
        mkdir((root_ + "/data").c_str(), 0755);
        for (const char* f : files) copy(home_ + "/data/" + f, root_ + "/data/" + f);
        if (chdir(root_.c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    // Changes back first, then removes whichever of the three data files exist; removing a file
    // that is not there just fails, so any subset of files is handled.
    ~DataDirectory() {
        if (chdir(home_.c_str()) != 0) ADD_FAILURE() << "chdir back";
        for (const char* f : {"tex.tga", "env.tga", "ripla.txt"}) std::remove((root_ + "/data/" + f).c_str());
        rmdir((root_ + "/data").c_str());
        rmdir(root_.c_str());
    }

private:
    // If the source or target cannot be opened, the copy is left empty or missing without any
    // report.
    static void copy(const std::string& from, const std::string& to) {
        FILE* in = std::fopen(from.c_str(), "rb");
        FILE* out = std::fopen(to.c_str(), "wb");
        char buffer[65536];
        size_t n;
        while (in && out && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out);
        if (in) std::fclose(in);
        if (out) std::fclose(out);
    }
    std::string home_, root_;
};

// Each case leaves out one of the three files init_surface reads. Whichever file is missing,
// init_surface returns 0 and leaves no texels or surfaces behind, including those it loaded before
// the failure.
TEST(SurfaceInit, AFailedLoadFreesTheTexelsLoadedBeforeIt) {
    struct Case {
        const char* name;
        std::initializer_list<const char*> files;
    };
    const Case cases[] = {
        {"no base texture", {"env.tga", "ripla.txt"}},
        {"no environment map", {"tex.tga", "ripla.txt"}},
        {"no surface file", {"tex.tga", "env.tga"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The directory lives for one loop pass, so each case starts in a freshly filled copy.
        DataDirectory directory(c.files);
        EXPECT_EQ(init_surface(), 0);
        EXPECT_EQ(base_texture.data, nullptr);
        EXPECT_EQ(environment_texture.data, nullptr);
        EXPECT_EQ(surface_count, 0);
    }
}

}  // namespace

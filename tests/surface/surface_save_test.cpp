#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "surface/surface.h"
#include "test_files.h"

namespace {

// The save's result, its error number left aside.
int save(const std::string& path) {
    int error = 0;
    return save_surface_file(path.c_str(), &error);
}

TEST(SurfaceFileSave, Layout) {
    install_surfaces({{2, 2, {0, 0, 0, 1.234f, -0.004f, 2.5f, 0, 1, 0.0051f, -1.5f, 1, 12345.678f}}});
    ScratchFolder folder;
    const std::string path = folder.file("ripla.txt");
    ASSERT_EQ(save(path), 1);
    // Rounded as "%.2f" rounds the widened float; a small negative keeps its sign.
    EXPECT_EQ(read_text(path),
              "B-Spline Surface\n\n1\n\n2 2\n\n"
              "0.00 0.00 0.00\n1.23 -0.00 2.50\n\n"
              "0.00 1.00 0.01\n-1.50 1.00 12345.68\n\n");

    release_surfaces();
    ASSERT_EQ(save(path), 1);
    EXPECT_EQ(read_text(path), "B-Spline Surface\n\n0\n\n");
}

// A saved set reloads to the same meshes, every coordinate rounded to two
// decimals and every w 1; saving that again gives the same bytes.
TEST(SurfaceFileSave, RoundTrip) {
    std::vector<float> wavy(4 * 5 * 3);
    for (size_t k = 0; k < wavy.size(); ++k) wavy[k] = (float)k * 0.3779f - 7.0f;
    install_surfaces({{4, 5, wavy}, {2, 3, {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 2, -3, 1, 2, 3}}});
    surfaces[0].control_points[3].w = 0.25f;  // w is never written

    ScratchFolder folder;
    const std::string first = folder.file("first.txt");
    const std::string second = folder.file("second.txt");
    ASSERT_EQ(save(first), 1);
    ASSERT_EQ(load_surface_file(first.c_str()), 1);
    ASSERT_EQ(surface_count, 2);
    EXPECT_EQ(surfaces[0].columns, 4);
    EXPECT_EQ(surfaces[0].rows, 5);
    EXPECT_EQ(surfaces[1].columns, 2);
    EXPECT_EQ(surfaces[1].rows, 3);
    for (int32_t k = 0; k < 20; ++k) {
        const ControlPoint& p = surfaces[0].control_points[k];
        char expected[64], got[64];
        std::snprintf(expected, sizeof expected, "%.2f %.2f %.2f", wavy[3 * k], wavy[3 * k + 1],
                      wavy[3 * k + 2]);
        std::snprintf(got, sizeof got, "%.2f %.2f %.2f", p.x, p.y, p.z);
        EXPECT_EQ(std::string(got), std::string(expected)) << "point " << k;
        EXPECT_NEAR(p.x, wavy[3 * k], 0.005f);
        EXPECT_EQ(p.w, 1.0f);
    }
    ASSERT_EQ(save(second), 1);
    EXPECT_EQ(read_text(second), read_text(first));
    release_surfaces();
}

const MeshFixture SMALL = {2, 2, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}};

// A save replaces the file a link points to, keeping the link and the
// file's permissions.
TEST(SurfaceFileSave, KeepsLinkAndPermissions) {
    install_surfaces({SMALL});
    ScratchFolder folder;
    const std::string real = folder.file("meshes.txt");
    const std::string link = folder.file("ripla.txt");
    write_text(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink("meshes.txt", link.c_str()), 0);

    ASSERT_EQ(save(link), 1);
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_text(real).substr(0, 17), "B-Spline Surface\n");
    EXPECT_EQ(folder_entries(folder.path), (std::vector<std::string>{"meshes.txt", "ripla.txt"}));
    release_surfaces();
}

constexpr uid_t NOBODY = 65534;
constexpr int SKIPPED = 77;

// Saves as a user without root's powers over files: this process when it
// runs as one, else a child that becomes nobody. SKIPPED when neither is
// possible.
int save_as_user(const std::string& path) {
    if (geteuid() != 0) return save(path);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0) _exit(SKIPPED);
        _exit(save(path));
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

ino_t inode_of(const std::string& path) {
    struct stat info{};
    stat(path.c_str(), &info);
    return info.st_ino;
}

// What a user relies on: a file they may not write is left alone, a file in
// a folder that takes no new file is still saved, and otherwise the file is
// replaced whole, never left half written.
TEST(SurfaceFileSave, PermissionsOfFileAndFolder) {
    install_surfaces({SMALL});
    ScratchFolder scratch;
    if (geteuid() == 0 && chown(scratch.path.c_str(), NOBODY, NOBODY) != 0)
        GTEST_SKIP() << "can't hand a folder to nobody";
    const std::string old_text = "the user's meshes\n";
    struct Case {
        const char* name;
        mode_t file_mode, folder_mode;
        int result;
        bool new_text, same_inode;
    };
    const Case cases[] = {
        {"write-protected file in a writable folder: refused", 0444, 0755, 0, false, true},
        {"writable file in a read-only folder: written in place", 0644, 0555, 1, true, true},
        {"writable file in a writable folder: replaced whole", 0640, 0755, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = scratch.path + "/" + std::to_string(&c - cases);
        const std::string path = folder + "/ripla.txt";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        write_text(path, old_text);
        ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);
        if (geteuid() == 0) {
            ASSERT_EQ(chown(folder.c_str(), NOBODY, NOBODY), 0);
            ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
        }
        ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
        const ino_t before = inode_of(path);

        const int result = save_as_user(path);
        if (result == SKIPPED)
            GTEST_SKIP() << "runs as root and can't become nobody: the permission cases need a user "
                            "without root's rights";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(read_text(path) == old_text, !c.new_text);
        if (c.new_text) {
            EXPECT_EQ(read_text(path).substr(0, 17), "B-Spline Surface\n");
        }
        EXPECT_EQ(inode_of(path) == before, c.same_inode);
        struct stat info{};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.file_mode);
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"ripla.txt"}) << "nothing left beside it";
        chmod(folder.c_str(), 0755);
    }
    release_surfaces();
}

// Replacing would part a file from its other names, or (saved by root)
// give it a new owner: such files are written in place.
TEST(SurfaceFileSave, KeepsHardLinksAndOwner) {
    install_surfaces({SMALL});
    ScratchFolder folder;
    const std::string path = folder.file("ripla.txt");
    const std::string other = folder.file("other-name.txt");
    write_text(path, "old");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ASSERT_EQ(save(path), 1);
    EXPECT_EQ(read_text(other).substr(0, 17), "B-Spline Surface\n");
    EXPECT_EQ(inode_of(path), inode_of(other));
    EXPECT_EQ(folder_entries(folder.path), (std::vector<std::string>{"other-name.txt", "ripla.txt"}));

    if (geteuid() != 0) return;  // only root can give the file to another owner
    ASSERT_EQ(unlink(other.c_str()), 0);
    ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
    write_text(path, "old");
    ASSERT_EQ(save(path), 1);
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, NOBODY);
    EXPECT_EQ(read_text(path).substr(0, 17), "B-Spline Surface\n");
    release_surfaces();
}

}  // namespace

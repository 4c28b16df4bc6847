// Replacing a file whole: every failure leaves the complete old content, and
// a replaced file is still what it was (owner, group, mode, attributes,
// links). Each case runs in a child process, so resource limits, a mounted
// file system and a change of user end with it; the child reports what it
// found as one line that the test compares whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "surface/file_replace.h"
#include "test_files.h"

namespace {

// Ids the child switches to when the test runs as root; NOBODY also owns the scratch and case
// folders in that run.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr gid_t USERS = 100;  // the other group nobody is put in
// Every case writes this first, and content_name recognises it byte for byte afterwards.
const std::string OLD_TEXT = "B-Spline Surface\nthe user's meshes\n";

// Deterministic, so content_name can rebuild it for comparison; each line is at least 16 bytes and
// the loop stops once 30000 is reached, well past the 4096-byte file size limit used below.
std::string new_text() {
    std::string text;
    for (int i = 0; text.size() < 30000; ++i) text += std::to_string(i) + ".00 1.00 -2.50\n";
    return text;
}

// Runs body in a child and returns the line it reports; "skip: ..." when it
// could not set its case up, "died: ..." when it did not end normally.
std::string in_child(const std::function<std::string()>& body) {
    // The pipe carries the child's one report line to the parent.
    int channel[2];
    if (pipe(channel) != 0) return "died: no pipe";
    const pid_t child = fork();
    // The child leaves through _exit, so the forked copy of the test process runs no exit handlers
    // or test teardown of its own.
    if (child == 0) {
        close(channel[0]);
        const std::string report = body();
        (void)!write(channel[1], report.data(), report.size());
        _exit(0);
    }
    // The parent closes its write end so that read returns end of file once the child has closed
    // the last one.
    close(channel[1]);
    std::string report;
    char chunk[512];
    // Reads until end of file, retrying when interrupted and giving up on any other error.
    for (ssize_t n; (n = read(channel[0], chunk, sizeof chunk)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        report.append(chunk, size_t(n));
    }
    close(channel[0]);
    int status = 0;
    // A failed fork is only reported here, after the pipe is closed, since the parent path still
    // ran.
    if (child < 0 || waitpid(child, &status, 0) != child) return "died: no child";
    // A child killed by a signal, such as SIGXFSZ when it is not ignored, reports as died rather
    // than as a result.
    if (!WIFEXITED(status)) return "died: signal " + std::to_string(WTERMSIG(status));
    return report;
}

// The child becomes nobody, also in the group users when asked; a process
// that is not root stays itself. false when root cannot switch.
bool become_user(bool in_users_group) {
    // A user process cannot switch and keeps its own identity, which the callers treat as success.
    if (geteuid() != 0) return true;
    const gid_t groups[] = {NOGROUP, USERS};
    // Groups go first: once setuid drops root, setgroups and setgid would be refused.
    return setgroups(in_users_group ? 2 : 1, groups) == 0 && setgid(NOGROUP) == 0 && setuid(NOBODY) == 0;
}

// A small file system of its own at folder, seen only by this child.
bool mount_small_file_system(const std::string& folder) {
    // The new mount namespace and the recursive private remount keep the tmpfs mount from reaching
    // the parent's namespace; mode 0777 lets nobody write into it.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("ripla-test", folder.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
}

void fill_up(const std::string& path) {
    // Writes 4096-byte blocks until a write fails, which on the small file system leaves no space;
    // if open fails, the first write fails at once.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    close(fd);
}

// stat follows links, so a link that leads nowhere reads as "no file".
std::string content_name(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return "no file";
    if (S_ISDIR(info.st_mode)) return "a folder";
    const std::string text = read_text(path);
    if (text == OLD_TEXT) return "old content";
    if (text == new_text()) return "new content";
    return "other content (" + std::to_string(text.size()) + " bytes)";
}

// A scratch file left behind by a failed replace would show up in this list.
std::string entries_of(const std::string& folder) {
    std::string line = "[";
    for (const std::string& name : folder_entries(folder)) line += (line.size() > 1 ? " " : "") + name;
    return line + "]";
}

// Example: a refused write in place gives "result 0, File too large, old content, [ripla.txt]"; on
// success the error text is "-".
std::string replace_and_report(const std::string& path, const std::string& folder) {
    const std::string text = new_text();
    int error = 0;
    const int result = replace_file(path.c_str(), text.data(), text.size(), &error);
    return "result " + std::to_string(result) + ", " + (result ? "-" : std::strerror(error)) + ", " +
           content_name(path) + ", " + entries_of(folder);
}

// FILE_SIZE sets a 4096-byte RLIMIT_FSIZE in the child; FULL_DISK mounts a 64k tmpfs over the case
// folder and fills it.
enum class Limit { NONE, FILE_SIZE, FULL_DISK };

struct FailureCase {
    const char* name;
    const char* file;        // in the case's folder
    bool as_user;            // saved by nobody (or this user), the file theirs
    bool read_only_folder;   // the folder takes no new file: written in place
    Limit limit;
    // Runs after the old text is written and before ownership, folder mode and user change.
    void (*prepare)(const std::string& folder, const std::string& path);  // or none
    std::string expected;
};

// 244 characters: a valid name, but with little room for anything appended to it.
const std::string LONG_NAME = std::string(240, 'm') + ".txt";

TEST(FileReplace, AFailureLeavesTheWholeOldFile) {
    ScratchFolder scratch;
    const bool root = geteuid() == 0;
    if (root) {
        // Gives nobody the parent of every case folder.
        ASSERT_EQ(chown(scratch.path.c_str(), NOBODY, NOGROUP), 0);
    }
    const std::string long_entries = "[" + LONG_NAME + "]";
    const FailureCase cases[] = {
        {"a file size limit, and a name too long for a scratch name made from it", LONG_NAME.c_str(),
         false, false, Limit::FILE_SIZE, nullptr,
         "result 0, File too large, old content, " + long_entries},
        {"a file size limit while writing in place", "ripla.txt", true, true, Limit::FILE_SIZE, nullptr,
         "result 0, File too large, old content, [ripla.txt]"},
        {"a full file system", "ripla.txt", false, false, Limit::FULL_DISK, nullptr,
         "result 0, No space left on device, old content, [filler ripla.txt]"},
        {"a full file system while writing in place", "ripla.txt", true, true, Limit::FULL_DISK, nullptr,
         "result 0, No space left on device, old content, [filler ripla.txt]"},
        {"a file the user may not write", "ripla.txt", true, false, Limit::NONE,
         [](const std::string&, const std::string& path) { chmod(path.c_str(), 0444); },
         "result 0, Permission denied, old content, [ripla.txt]"},
        {"a folder in the file's place", "ripla.txt", false, false, Limit::NONE,
         [](const std::string& folder, const std::string& path) {
             unlink(path.c_str());
             mkdir(path.c_str(), 0755);
             write_text(folder + "/kept", OLD_TEXT);
         },
         "result 0, Is a directory, a folder, [kept ripla.txt]"},
        {"a missing folder", "missing/ripla.txt", false, false, Limit::NONE, nullptr,
         "result 0, No such file or directory, no file, []"},
        {"a link that leads nowhere", "ripla.txt", false, false, Limit::NONE,
         [](const std::string&, const std::string& path) {
             unlink(path.c_str());
             symlink("gone/meshes.txt", path.c_str());
         },
         "result 0, No such file or directory, no file, [ripla.txt]"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One folder per case, named by its index, so no case sees another's files.
        const std::string folder = scratch.path + "/" + std::to_string(&c - cases);
        const std::string path = folder + "/" + c.file;
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        // Limits, mounts and the change of user all happen in the child and end with it.
        const std::string report = in_child([&]() -> std::string {
            // The mount comes before the old text is written, so the old file lives on the small
            // file system.
            if (c.limit == Limit::FULL_DISK && (!root || !mount_small_file_system(folder)))
                return "skip: cannot mount a small file system (needs root and mount rights)";
            write_text(path, OLD_TEXT);
            // Filling after the old file is written lets the old content fit and then leaves no
            // room for the new.
            if (c.limit == Limit::FULL_DISK) fill_up(folder + "/filler");
            if (c.prepare) c.prepare(folder, path);
            // lchown hands over a link itself when prepare replaced the file with one.
            if (c.as_user && root &&
                (lchown(path.c_str(), NOBODY, NOGROUP) != 0 || chown(folder.c_str(), NOBODY, NOGROUP) != 0))
                return "skip: cannot hand the file to nobody";
            // Root makes the folder read-only before dropping to nobody, who then owns it but has
            // no write bit.
            if (c.read_only_folder) chmod(folder.c_str(), 0555);
            if (c.as_user && !become_user(false)) return "skip: root cannot become nobody";
            // Root ignores folder permissions, so without a real user the replace would not be
            // forced to write in place.
            if (c.read_only_folder && access(folder.c_str(), W_OK) == 0)
                return "skip: a read-only folder needs a user without root's rights";
            if (c.limit == Limit::FILE_SIZE) {
                // Ignoring SIGXFSZ makes an oversized write fail with EFBIG instead of killing the
                // child; the limit is set last so the setup writes above are not cut short.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit small{4096, 4096};
                if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "skip: no file size limit";
            }
            return replace_and_report(path, folder);
        });
        // Restores a writable folder after a read-only case.
        chmod(folder.c_str(), 0755);
        if (report.rfind("skip: ", 0) == 0) {
            std::printf("[  SKIPPED ] %s: %s\n", c.name, report.c_str() + 6);
            continue;
        }
        EXPECT_EQ(report, c.expected);
    }
}

// What a replaced file must still be, and what became of it.
std::string identity_of(const std::string& path) {
    struct stat info;
    // stat and getxattr follow links, so a symbolic link case describes the target; the mode keeps
    // the setgid bit.
    if (stat(path.c_str(), &info) != 0) return "no file";
    char line[160];
    std::snprintf(line, sizeof line, "owner %u, group %u, mode %04o, links %u", unsigned(info.st_uid),
                  unsigned(info.st_gid), unsigned(info.st_mode & 07777), unsigned(info.st_nlink));
    char value[64] = {};
    // One byte is kept back so the value stays zero-terminated.
    if (getxattr(path.c_str(), "user.ripla", value, sizeof value - 1) >= 0)
        return std::string(line) + ", user.ripla " + value;
    return line;
}

struct KeptCase {
    const char* name;
    uid_t owner;        // NOBODY or 0: the saver (nobody, or this user) or root
    gid_t group;        // NOGROUP: the saver's own; USERS: another of the saver's; 0: one it is not in
    mode_t mode;
    bool attribute;     // user.ripla set on the file
    const char* other;  // a second name made by link or symlink, or none
    bool symbolic;
};

// Saved as root and as a user, the file keeps its owner, group, mode (under
// umask 022, setgid included), extended attributes and links.
TEST(FileReplace, TheReplacedFileIsStillWhatItWas) {
    ScratchFolder scratch;
    const bool root = geteuid() == 0;
    gid_t other_group = USERS;
    if (!root) {
        // A user's second group stands in for users.
        gid_t groups[64];
        // As a user, the last supplementary group other than the effective one is used; with none,
        // other_group stays the effective group and such cases are skipped below.
        const int count = getgroups(64, groups);
        other_group = getegid();
        for (int i = 0; i < count; ++i)
            if (groups[i] != getegid()) other_group = groups[i];
    } else {
        ASSERT_EQ(chown(scratch.path.c_str(), NOBODY, NOGROUP), 0);
    }
    const KeptCase cases[] = {
        {"mode 0664", NOBODY, NOGROUP, 0664, false, nullptr, false},
        {"setgid", NOBODY, NOGROUP, 02775, false, nullptr, false},
        {"another group of the saver's", NOBODY, USERS, 0660, false, nullptr, false},
        {"a group the saver is not in", NOBODY, 0, 0660, false, nullptr, false},
        {"another owner", 0, USERS, 0664, false, nullptr, false},
        {"an extended attribute", NOBODY, NOGROUP, 0640, true, nullptr, false},
        {"a second name", NOBODY, NOGROUP, 0644, false, "other-name.txt", false},
        {"a symbolic link to it", NOBODY, NOGROUP, 0644, false, "link.txt", true},
    };
    for (const bool as_root : {true, false}) {
        if (as_root && !root) {
            std::printf("[  SKIPPED ] saved as root: runs as a user\n");
            continue;
        }
        for (const KeptCase& c : cases) {
            const std::string trace = std::string(as_root ? "root: " : "user: ") + c.name;
            SCOPED_TRACE(trace);
            // Example: a user run of case 3 gets folder "03", a root run "13", so the two passes
            // never share a folder.
            const std::string folder = scratch.path + "/" + std::to_string(as_root) + std::to_string(&c - cases);
            const std::string path = folder + "/ripla.txt";
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            write_text(path, OLD_TEXT);
            // As a user, the owner is always the user itself.
            const uid_t owner = !root ? getuid() : c.owner;
            const gid_t group = c.group == NOGROUP ? (root ? NOGROUP : getegid())
                                : c.group == USERS ? other_group : 0;
            if (!root && (c.owner == 0 || c.group == 0 || other_group == getegid())) {
                std::printf("[  SKIPPED ] %s: needs root to set up\n", trace.c_str());
                continue;
            }
            // With owner 0 the folder is root's and 0755, so nobody, put in USERS by
            // become_user(true), reaches the file only through its group write bit.
            ASSERT_EQ(chown(folder.c_str(), owner, root ? NOGROUP : getegid()), 0);
            ASSERT_EQ(chown(path.c_str(), owner, group), 0);
            // chmod follows chown because chown may clear the setgid bit.
            ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
            if (c.attribute && setxattr(path.c_str(), "user.ripla", "kept", 4, 0) != 0) {
                std::printf("[  SKIPPED ] %s: no user attributes on this file system\n", trace.c_str());
                continue;
            }
            if (c.other) {
                const std::string other = folder + "/" + c.other;
                ASSERT_EQ(c.symbolic ? symlink("ripla.txt", other.c_str()) : link(path.c_str(), other.c_str()), 0);
            }
            // Recorded outside the child, before the save, so the whole identity line is compared
            // afterwards.
            const std::string before = identity_of(path);
            // The symbolic link case saves through the link while identity_of(path) checks the
            // file it leads to.
            const std::string saved_through = c.symbolic ? folder + "/" + c.other : path;
            const std::string report = in_child([&]() -> std::string {
                // Under umask 022 a file created anew would lose group write, so a kept 0664 or
                // 02775 shows the mode was carried over.
                umask(022);
                if (!as_root && !become_user(true)) return "skip: root cannot become nobody";
                const std::string text = new_text();
                int error = 0;
                if (!replace_file(saved_through.c_str(), text.data(), text.size(), &error))
                    return std::string("failed: ") + std::strerror(error);
                return "saved";
            });
            if (report.rfind("skip: ", 0) == 0) {
                std::printf("[  SKIPPED ] %s: %s\n", trace.c_str(), report.c_str() + 6);
                continue;
            }
            EXPECT_EQ(report, "saved");
            EXPECT_EQ(identity_of(path), before);
            EXPECT_EQ(content_name(path), "new content");
            // The second name comes before ripla.txt in the list that folder_entries must match
            // exactly.
            std::vector<std::string> names = {"ripla.txt"};
            if (c.other) {
                EXPECT_EQ(content_name(folder + "/" + c.other), "new content");
                names.insert(names.begin(), c.other);
            }
            EXPECT_EQ(folder_entries(folder), names) << "nothing left beside it";
        }
    }
}

}  // namespace

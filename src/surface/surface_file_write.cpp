// The surface file writer. The set is written to a new file beside the
// target and moved over it only once all of it is on disk, so a failed save
// never leaves the user's meshes truncated or half written. Where no new file
// can be made beside it, or replacing would change its owner or links, the
// file is rewritten in place as it was before.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "surface/surface.h"

namespace {

bool write_surface_set(std::FILE* file) {
    bool ok = std::fprintf(file, "B-Spline Surface\n\n") >= 0;
    ok = ok && std::fprintf(file, "%d\n\n", (int)surface_count) >= 0;
    for (int32_t s = 0; ok && s < surface_count; ++s) {
        const Surface& surface = surfaces[s];
        ok = std::fprintf(file, "%d %d\n\n", (int)surface.columns, (int)surface.rows) >= 0;
        for (int32_t i = 0; ok && i < surface.rows; ++i) {
            const ControlPoint* row = surface.control_points + (size_t)i * surface.columns;
            for (int32_t j = 0; ok && j < surface.columns; ++j) {
                ok = std::fprintf(file, "%.2f %.2f %.2f\n", (double)row[j].x, (double)row[j].y,
                                  (double)row[j].z) >= 0;
            }
            ok = ok && std::fputc('\n', file) != EOF;
        }
    }
    return ok;
}

// The file a save replaces: where a symbolic link points, so the link stays.
std::string save_target(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) return resolved;
    return path;  // not there yet (or unreachable: the save then fails)
}

// The whole set as the file's bytes, so nothing is opened before it is known.
bool surface_set_text(std::string* text) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* memory = open_memstream(&buffer, &size);
    if (memory == nullptr) return false;
    const bool written = write_surface_set(memory);
    const bool closed = std::fclose(memory) == 0;
    if (written && closed) text->assign(buffer, size);
    std::free(buffer);
    return written && closed;
}

bool write_all(int fd, const std::string& text) {
    for (size_t at = 0; at < text.size();) {
        const ssize_t n = write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += size_t(n);
    }
    return fsync(fd) == 0;
}

// A new file beside the target, created with the mode the target has (a new
// file's mode is the process's own default, the umask applied by open).
int create_beside(std::string* temporary, const std::string& target, const struct stat* old_file) {
    const mode_t mode = old_file ? old_file->st_mode & 07777 : 0666;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".%d.%lx.%u", (int)getpid(), (unsigned long)now.tv_nsec, attempt);
        *temporary = target + suffix;
        const int fd = open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
        if (fd >= 0) {
            // The setuid, setgid and sticky bits, and bits the umask took.
            if (old_file && fchmod(fd, mode) != 0) {
                close(fd);
                unlink(temporary->c_str());
                return -1;
            }
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

int write_in_place(const std::string& target, const std::string& text) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return 0;
    const bool written = write_all(fd, text);
    return close(fd) == 0 && written;
}

}  // namespace

int save_surface_file(const char* path) {
    const std::string target = save_target(path);
    std::string text;
    if (!surface_set_text(&text)) return 0;

    struct stat old_file;
    const bool exists = stat(target.c_str(), &old_file) == 0;
    // A file the user may not write is not replaced behind its back.
    if (exists && S_ISREG(old_file.st_mode) && access(target.c_str(), W_OK) != 0) return 0;
    // Replacing would give the file a new owner or part it from its other
    // names; those are written in place, as is a file whose folder takes no
    // new file.
    if (exists && S_ISREG(old_file.st_mode) && (old_file.st_nlink > 1 || old_file.st_uid != geteuid()))
        return write_in_place(target, text);
    std::string temporary;
    const int fd = create_beside(&temporary, target, exists ? &old_file : nullptr);
    if (fd < 0) return exists && S_ISREG(old_file.st_mode) ? write_in_place(target, text) : 0;

    bool ok = write_all(fd, text);
    ok = close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return 0;
    }
    return 1;
}

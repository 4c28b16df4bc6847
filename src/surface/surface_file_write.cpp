// The surface file writer. The set is written to a new file beside the
// target and moved over it only once all of it is on disk, so a failed save
// never leaves the user's meshes truncated or half written.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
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

// Permission bits for the new file: the old file's, or what a newly
// created file would get.
mode_t new_file_mode(const std::string& target) {
    struct stat old_file;
    if (stat(target.c_str(), &old_file) == 0) return old_file.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

int save_surface_file(const char* path) {
    const std::string target = save_target(path);
    std::string temporary = target + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return 0;

    bool ok = fchmod(fd, new_file_mode(target)) == 0;
    std::FILE* file = ok ? fdopen(fd, "w") : nullptr;
    if (file == nullptr) {
        close(fd);
        ok = false;
    } else {
        ok = write_surface_set(file);
        ok = std::fflush(file) == 0 && ok;
        ok = fsync(fileno(file)) == 0 && ok;
        ok = std::fclose(file) == 0 && ok;
        ok = ok && std::rename(temporary.c_str(), target.c_str()) == 0;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return 0;
    }
    return 1;
}

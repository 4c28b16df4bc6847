#include "surface/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#ifndef __EMSCRIPTEN__
#include <sys/xattr.h>
#endif
#include <time.h>
#include <unistd.h>

namespace {

int fail(int* error_number, int error) {
    if (error_number) *error_number = error != 0 ? error : EIO;
    return 0;
}

// Closed on every path out; -1 is no descriptor.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

bool write_at(int fd, const char* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

bool read_all(int fd, std::string* bytes) {
    char chunk[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes->append(chunk, size_t(n));
        at += n;
    }
}

// The file a save replaces: where a symbolic link points, so the link stays.
// Empty (errno set) for a link that leads nowhere.
std::string replaced_path(const char* path) {
    char resolved[PATH_MAX];
    if (realpath(path, resolved) != nullptr) return resolved;
    const int error = errno;
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        errno = error;
        return {};
    }
    return path;  // not there yet
}

// Overwrites the file with the new bytes so that any failed step can put the
// old ones back: the part beyond the old end is written first (undone by
// truncating), then the old extent is overwritten, then the file is cut to
// its new length. Blocks already allocated take an overwrite without needing
// new room.
int write_in_place(const std::string& target, const char* bytes, size_t size, int* error_number) {
    const Descriptor file(open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    struct stat old_file;
    if (file.fd < 0 || fstat(file.fd, &old_file) != 0) return fail(error_number, errno);
    std::string old_bytes;
    if (!read_all(file.fd, &old_bytes)) return fail(error_number, errno);
    const size_t old_size = old_bytes.size();

    if (size > old_size && !write_at(file.fd, bytes + old_size, size - old_size, off_t(old_size))) {
        const int error = errno;
        (void)!ftruncate(file.fd, off_t(old_size));
        return fail(error_number, error);
    }
    const size_t common = size < old_size ? size : old_size;
    bool ok = write_at(file.fd, bytes, common, 0);
    ok = ok && (size >= old_size || ftruncate(file.fd, off_t(size)) == 0);
    // A write clears a setgid bit; the owner may set it again.
    struct stat written;
    if (ok && fstat(file.fd, &written) == 0 && written.st_mode != old_file.st_mode)
        (void)fchmod(file.fd, old_file.st_mode & 07777);
    ok = ok && fsync(file.fd) == 0;
    if (ok) return 1;

    const int error = errno;
    if (write_at(file.fd, old_bytes.data(), old_size, 0) && ftruncate(file.fd, off_t(old_size)) == 0)
        (void)fsync(file.fd);
    return fail(error_number, error);
}

// A new, empty file in the folder with a short name of its own, so a long
// target name still leaves room for it.
int create_temporary(int folder, const std::string& name, std::string* temporary) {
    std::string stem(1, '.');
    stem.append(name, 0, 32);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    uint64_t mix = uint64_t(now.tv_nsec) ^ (uint64_t(getpid()) << 32);
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        mix = mix * 6364136223846793005ull + 1442695040888963407ull;
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%06x.tmp", unsigned(mix >> 40) & 0xffffffu);
        *temporary = stem + suffix;
        const int fd = openat(folder, temporary->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

enum class Kept { YES, NO_RIGHT, FAILED };

#ifdef __EMSCRIPTEN__
// The page's file system has none.
Kept copy_extended_attributes(const char*, int) { return Kept::YES; }
#else
// Error numbers that say an operation does not exist here, rather than failed.
bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS; }

// Copies every extended attribute of the old file to the new one. NO_RIGHT
// when one may not be set by this process (a trusted or security attribute).
Kept copy_extended_attributes(const char* from, int to) {
    ssize_t size = listxattr(from, nullptr, 0);
    if (size < 0) return unsupported(errno) ? Kept::YES : Kept::FAILED;
    std::string names(size_t(size), '\0');
    size = listxattr(from, names.data(), names.size());
    if (size < 0) return Kept::FAILED;  // changed meanwhile: try again at the next save
    std::string value;
    for (size_t at = 0; at < size_t(size); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t length = getxattr(from, name, nullptr, 0);
        if (length < 0) return Kept::FAILED;
        value.resize(size_t(length));
        length = getxattr(from, name, value.data(), value.size());
        if (length < 0) return Kept::FAILED;
        if (fsetxattr(to, name, value.data(), size_t(length), 0) != 0)
            return errno == EPERM || errno == EACCES || unsupported(errno) ? Kept::NO_RIGHT
                                                                          : Kept::FAILED;
    }
    return Kept::YES;
}
#endif

// Gives the new file the old one's owner, group, extended attributes and
// mode, in that order: a change of owner clears setgid, and the mode goes
// last so it is the old one exactly.
Kept keep_identity(int fd, const char* old_path, const struct stat& old_file) {
    struct stat made;
    if (fstat(fd, &made) != 0) return Kept::FAILED;
    if ((made.st_uid != old_file.st_uid || made.st_gid != old_file.st_gid) &&
        fchown(fd, old_file.st_uid, old_file.st_gid) != 0)
        return errno == EPERM || errno == EINVAL ? Kept::NO_RIGHT : Kept::FAILED;
    const Kept attributes = copy_extended_attributes(old_path, fd);
    if (attributes != Kept::YES) return attributes;
    if (fchmod(fd, old_file.st_mode & 07777) != 0) return errno == EPERM ? Kept::NO_RIGHT : Kept::FAILED;
    struct stat now;
    if (fstat(fd, &now) != 0) return Kept::FAILED;
    // The system may drop setgid silently for a group the process is not in.
    return (now.st_mode & 07777) == (old_file.st_mode & 07777) ? Kept::YES : Kept::NO_RIGHT;
}

}  // namespace

int replace_file(const char* path, const char* bytes, size_t size, int* error_number) {
    const std::string target = replaced_path(path);
    if (target.empty()) return fail(error_number, errno);
    struct stat old_file;
    const bool exists = stat(target.c_str(), &old_file) == 0;
    if (!exists && errno != ENOENT) return fail(error_number, errno);
    if (exists && S_ISDIR(old_file.st_mode)) return fail(error_number, EISDIR);
    if (exists && !S_ISREG(old_file.st_mode)) return fail(error_number, EINVAL);
    // A file the user may not write is not replaced behind its back.
    if (exists && access(target.c_str(), W_OK) != 0)
        return fail(error_number, errno);
    // Replacing would part the file from its other names.
    if (exists && old_file.st_nlink > 1) return write_in_place(target, bytes, size, error_number);

    const size_t slash = target.rfind('/');
    const std::string folder_path = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    Descriptor folder(open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
#ifdef O_PATH
    // A folder that may be written and searched but not listed.
    if (folder.fd < 0 && errno == EACCES) folder.fd = open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#endif
    if (folder.fd < 0) return fail(error_number, errno);

    std::string temporary;
    Descriptor file(create_temporary(folder.fd, name, &temporary));
    if (file.fd < 0) {
        const int error = errno;
        // Only a folder that refuses new files leaves the file to be
        // overwritten; a full disk or a quota would stop that write as well.
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            return write_in_place(target, bytes, size, error_number);
        return fail(error_number, error);
    }
    const auto discard = [&](int error) {
        unlinkat(folder.fd, temporary.c_str(), 0);
        return fail(error_number, error);
    };
    if (!write_at(file.fd, bytes, size, 0)) return discard(errno);
    // After the write, which would clear a setgid bit.
    if (exists) {
        const Kept kept = keep_identity(file.fd, target.c_str(), old_file);
        if (kept == Kept::NO_RIGHT) {
            unlinkat(folder.fd, temporary.c_str(), 0);
            return write_in_place(target, bytes, size, error_number);
        }
        if (kept == Kept::FAILED) return discard(errno);
    }
    if (fsync(file.fd) != 0) return discard(errno);
    const int closed = close(file.fd);
    file.fd = -1;
    if (closed != 0) return discard(errno);
    if (renameat(folder.fd, temporary.c_str(), folder.fd, name.c_str()) != 0) return discard(errno);
    // The new name is in place; making it durable is all that is left, and
    // a folder that cannot be synced (some file systems) changes nothing.
    (void)fsync(folder.fd);
    return 1;
}

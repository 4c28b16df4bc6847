// Opening a surface file of any of the three formats, and saving the set
// back into the file it came from.
#include "surface/surface_source.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "surface/file_replace.h"
#include "surface/imported_file.h"
#include "surface/source_text_edit.h"
#include "surface/surface.h"
#include "surface/surface_import.h"
#include "surface/text_lines.h"

// Zeroed at start, so path is empty and a save refuses until a file has opened.
SurfaceSource surface_source = {};

namespace {

constexpr char RIPLA_HEADER[] = "B-Spline Surface";

// Case-insensitive, and the name must be longer than the extension: "MODEL.OBJ" matches ".obj", a
// bare ".obj" does not.
bool has_extension(const char* path, const char* extension) {
    const size_t length = std::strlen(path);
    const size_t extension_length = std::strlen(extension);
    return length > extension_length &&
           strcasecmp(path + length - extension_length, extension) == 0;
}

bool is_obj_keyword(const TextWord& word) {
    static const char* const KEYWORDS[] = {
        "v",     "vt",   "vn",   "vp",   "cstype", "deg",    "surf",   "curv",    "curv2",
        "parm",  "end",  "f",    "l",    "p",      "g",      "o",      "s",       "mg",
        "mtllib", "usemtl", "bmat", "step", "trim", "hole",  "scrv",   "sp",      "con",
        "lod",   "ctech", "stech", "bevel", "c_interp", "d_interp", "call", "csh"};
    // A comment line, one whose first word starts with '#', also counts as OBJ.
    if (word.begin < word.end && *word.begin == '#') return true;
    for (const char* keyword : KEYWORDS)
        if (word_is(word, keyword)) return true;
    return false;
}

// By content first: Ripla's header, a .bpt file's lone patch count, an OBJ
// keyword; then by the name's extension.
bool detect_format(SurfaceFormat* format, const char* text, size_t size, const char* path) {
    // The header is compared without its terminating zero, so only the file's first 16 bytes must
    // match.
    if (size >= sizeof RIPLA_HEADER - 1 && std::memcmp(text, RIPLA_HEADER, sizeof RIPLA_HEADER - 1) == 0) {
        *format = SURFACE_FORMAT_RIPLA;
        return true;
    }
    TextCursor cursor = text_cursor(text, size);
    TextLine line;
    TextWord words[2];
    // Only the first line that has a word is looked at: it decides, or the loop breaks to the
    // extension test. A lone integer such as "12" means .bpt; "v 1 2 3" means OBJ, and its count
    // of 4 is past the two words stored.
    while (next_line(cursor, &line)) {
        const int32_t count = split_words(words, 2, line);
        if (count == 0) continue;
        int64_t integer = 0;
        if (count == 1 && parse_integer(&integer, words[0])) {
            *format = SURFACE_FORMAT_BPT;
            return true;
        }
        if (is_obj_keyword(words[0])) {
            *format = SURFACE_FORMAT_OBJ;
            return true;
        }
        break;
    }
    if (has_extension(path, ".bpt")) *format = SURFACE_FORMAT_BPT;
    else if (has_extension(path, ".obj")) *format = SURFACE_FORMAT_OBJ;
    else if (has_extension(path, ".txt")) *format = SURFACE_FORMAT_RIPLA;
    else return false;
    return true;
}

// Appends to what is already there with "; " between notices, cut short at the buffer's size.
void add_notice(char (&notice)[SURFACE_MESSAGE_SIZE], const char* text) {
    const size_t length = std::strlen(notice);
    std::snprintf(notice + length, sizeof notice - length, "%s%s", length > 0 ? "; " : "", text);
}

int open_file(SurfaceLoadError* error, const char* path) {
    *error = {};
    // Refused here so that the strcpy into source.path at the end stays within its
    // SURFACE_PATH_SIZE bytes.
    if (std::strlen(path) >= (size_t)SURFACE_PATH_SIZE) {
        error->error_number = ENAMETOOLONG;
        return refuse(error, 0, "the file's name is too long");
    }
    std::vector<char> bytes;
    int error_number = 0;
    if (!read_whole_file(&bytes, &error_number, path)) {
        if (error_number == EINVAL) refuse(error, 0, "not a regular file");
        else if (error_number == EFBIG) refuse(error, 0, "larger than %d MiB", int(MAX_SURFACE_FILE_SIZE >> 20));
        else refuse(error, 0, "%s", std::strerror(error_number));
        // The errno is kept for the caller beside the message.
        error->error_number = error_number;
        return 0;
    }
    const char* text = bytes.data();
    const size_t size = bytes.size();

    // The new set and source are built in locals and the globals stay untouched until every step
    // has succeeded, so any early return leaves the shown set as it was.
    SurfaceSource source = {};
    SurfaceSet set = {nullptr, 0};
    if (!detect_format(&source.format, text, size, path))
        return refuse(error, 0, "not a Ripla surface file, a .bpt patch file or an OBJ file");
    if (source.format == SURFACE_FORMAT_RIPLA) {
        int past_count = 0;
        // Ripla's files keep no text or point links: a save writes them anew through
        // save_surface_file.
        if (!read_surface_file_text(&set, error, &past_count, text, size)) return 0;
        source.bezier = 0;
    } else {
        ImportedFile file = {};
        const int read = source.format == SURFACE_FORMAT_BPT ? read_bpt_file(&file, error, text, size)
                                                             : read_obj_file(&file, error, text, size);
        // On either failure *error has already been filled by the reader or the builder.
        if (!read || !build_imported_set(&set, &source, error, file)) return 0;
        if (file.face_lines > 0) {
            char faces[SURFACE_MESSAGE_SIZE];
            std::snprintf(faces, sizeof faces, "%d polygon faces (f lines) passed over",
                          (int)file.face_lines);
            add_notice(source.notice, faces);
        }
        // At least one byte, so an empty file still gets a non-null block; this copy is what a
        // save later edits instead of writing the whole file anew.
        source.text = (char*)std::malloc(size > 0 ? size : 1);
        if (source.text == nullptr) {
            // Both the bookkeeping and the set are freed, so this failure leaves nothing
            // allocated.
            release_source_bookkeeping(source);
            release_surface_set(set);
            return refuse(error, 0, "no memory for the file's text");
        }
        std::memcpy(source.text, text, size);
        source.text_size = (int64_t)size;
    }

    // Everything is built: only now does the set change.
    release_surfaces();
    surfaces = set.surfaces;
    surface_count = set.count;
    release_source_bookkeeping(surface_source);
    // release_source_bookkeeping leaves the text, so the old text is freed separately before
    // surface_source is overwritten.
    std::free(surface_source.text);
    // Remembered so that a save can refuse once another set has replaced this one, since the point
    // links index into this set.
    source.opened_set = surfaces;
    std::strcpy(source.path, path);
    surface_source = source;
    return 1;
}

}  // namespace

int open_surface_file(SurfaceLoadError* error, const char* path) {
    // Allocation failures while reading or building end here with a message instead of ending the
    // program.
    try {
        return open_file(error, path);
    } catch (const std::bad_alloc&) {
        return refuse(error, 0, "not enough memory to read the file");
    }
}

int save_opened_surface_file(int* error_number) {
    const SurfaceSource& source = surface_source;
    // Nothing read, or a set that this file did not give.
    if (source.path[0] == '\0' || (source.format != SURFACE_FORMAT_RIPLA && source.opened_set != surfaces)) {
        *error_number = EINVAL;
        return 0;
    }
    // Ripla's format needs no tie to the opened set, because the whole current set is written.
    if (source.format == SURFACE_FORMAT_RIPLA) return save_surface_file(source.path, error_number);
    try {
        std::string text;
        if (!edited_source_text(&text, source, surfaces, surface_count)) {
            *error_number = EINVAL;
            return 0;
        }
        // A std::string that cannot grow throws bad_alloc, which is reported below as ENOMEM.
        return replace_file(source.path, text.data(), text.size(), error_number);
    } catch (const std::bad_alloc&) {
        *error_number = ENOMEM;
        return 0;
    }
}

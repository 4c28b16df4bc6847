// The .bpt patch file: the number of patches on the first line, then per
// patch a line with its two degrees and (degree + 1) squared lines of x y z,
// the control points row by row. Only bicubic patches are drawn. Blank lines
// are passed over; anything else out of place refuses the file.
#include "surface/imported_file.h"
#include "surface/text_lines.h"

namespace {

constexpr int32_t PATCH_POINTS = 16;

// The next line with a word on it, its words split; false at the end.
bool next_content_line(TextCursor& cursor, TextLine* line, TextWord (&words)[4], int32_t* count) {
    while (next_line(cursor, line)) {
        *count = split_words(words, 4, *line);
        if (*count > 0) return true;
    }
    return false;
}

}  // namespace

int read_bpt_file(ImportedFile* file, SurfaceLoadError* error, const char* text, size_t size) {
    TextCursor cursor = text_cursor(text, size);
    TextLine line;
    TextWord words[4];
    int32_t count = 0;

    int64_t patch_count = 0;
    if (!next_content_line(cursor, &line, words, &count))
        return refuse(error, cursor.line, "the file is empty; expected the number of patches");
    if (count != 1 || !parse_integer(&patch_count, words[0]) || patch_count < 1 ||
        patch_count > INT32_MAX / PATCH_POINTS)
        return refuse(error, line.number, "expected the number of patches, one whole number above 0");

    for (int64_t p = 1; p <= patch_count; ++p) {
        if (!next_content_line(cursor, &line, words, &count))
            return refuse(error, cursor.line, "the file ends before patch %lld of %lld",
                          (long long)p, (long long)patch_count);
        int64_t degree_u = 0, degree_v = 0;
        if (count != 2 || !parse_integer(&degree_u, words[0]) || !parse_integer(&degree_v, words[1]))
            return refuse(error, line.number, "patch %lld: expected its two degrees, \"3 3\"",
                          (long long)p);
        if (degree_u != 3 || degree_v != 3)
            return refuse(error, line.number, "patch %lld: degree %lld %lld, only 3 3 is drawn",
                          (long long)p, (long long)degree_u, (long long)degree_v);

        ImportedMesh mesh = {4, 4, 1, line.number, file->mesh_points.size()};
        for (int32_t k = 0; k < PATCH_POINTS; ++k) {
            if (!next_content_line(cursor, &line, words, &count))
                return refuse(error, cursor.line, "the file ends in patch %lld after %d of its 16 points",
                              (long long)p, (int)k);
            ImportedPoint point = {line.number, 0, 0, 0, 0, 0};
            if (count != 3 || !parse_number(&point.x, words[0]) || !parse_number(&point.y, words[1]) ||
                !parse_number(&point.z, words[2]))
                return refuse(error, line.number, "patch %lld, point %d: expected three numbers x y z",
                              (long long)p, (int)k + 1);
            point.begin = words[0].begin - text;
            point.end = words[2].end - text;
            file->mesh_points.push_back((int32_t)file->points.size());
            file->points.push_back(point);
        }
        file->meshes.push_back(mesh);
    }
    if (next_content_line(cursor, &line, words, &count))
        return refuse(error, line.number, "expected the end of the file after %lld patches",
                      (long long)patch_count);
    return 1;
}

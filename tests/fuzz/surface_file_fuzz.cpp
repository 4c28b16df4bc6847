// The surface file readers on arbitrary files. A load that succeeds leaves a
// consistent set (every array there and of its stated size, the patch
// records pointing into their own surface); one that fails leaves the set
// as it was, or empty, and only a file whose header is wrong is certain to
// leave it as it was. The same bytes then go through the .bpt and the OBJ
// reader: a set they build is as consistent, joined meshes included, and
// saving it unchanged gives back the input byte for byte.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <string>

#include "surface/imported_file.h"
#include "surface/patch.h"
#include "surface/source_text_edit.h"
#include "surface/surface.h"
#include "surface/surface_import.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// A set of one 2 x 2 surface standing for whatever was loaded before.
void make_previous_set() {
    surfaces = (Surface*)std::calloc(1, sizeof(Surface));
    surface_count = 1;
    Surface& s = surfaces[0];
    s.columns = 2;
    s.rows = 2;
    s.control_points = (ControlPoint*)std::calloc(4, sizeof(ControlPoint));
    s.control_normals = (Vector*)std::calloc(4, sizeof(Vector));
    for (int k = 0; k < 4; ++k) s.control_points[k] = {float(k), 7.0f, -3.0f, 1.0f};
}

bool is_previous_set(const Surface* array, const ControlPoint* points) {
    if (surfaces != array || surface_count != 1) return false;
    const Surface& s = surfaces[0];
    if (s.columns != 2 || s.rows != 2 || s.control_points != points || s.patches != nullptr)
        return false;
    for (int k = 0; k < 4; ++k) {
        const ControlPoint& p = s.control_points[k];
        if (p.x != float(k) || p.y != 7.0f || p.z != -3.0f || p.w != 1.0f) return false;
    }
    return true;
}

FUZZ_NO_COVERAGE void check_loaded_set(size_t file_size, bool imported) {
    FUZZ_CHECK(surface_count >= 0);
    FUZZ_CHECK((surface_count == 0) == (surfaces == nullptr));
    // Each surface takes a size line and a line per point (a joined Bezier
    // mesh of k patches has (3a + 1)(3b + 1) <= 16k points, 16 lines each).
    FUZZ_CHECK((size_t)surface_count <= file_size);
    for (int32_t i = 0; i < surface_count; ++i) {
        const Surface& s = surfaces[i];
        FUZZ_CHECK(s.columns >= MIN_MESH_SIZE && s.rows >= MIN_MESH_SIZE);
        const size_t points = (size_t)s.columns * (size_t)s.rows;
        FUZZ_CHECK(points <= (imported ? 9 * file_size : file_size));  // B-splines shown as Bezier: 9 times
        FUZZ_CHECK(s.control_points != nullptr && s.control_normals != nullptr);
        // Touching every element lets the address sanitizer see a short array.
        for (size_t k = 0; k < points; ++k) {
            FUZZ_CHECK(s.control_points[k].w == 1.0f);
            if (imported) FUZZ_CHECK(std::isfinite(s.control_points[k].x));
            FUZZ_CHECK(s.control_normals[k].w == 0.0f);
        }
        if (s.columns < 4 || s.rows < 4) {
            FUZZ_CHECK(s.patches == nullptr);
            continue;
        }
        FUZZ_CHECK(s.patches != nullptr);
        const size_t patches = (size_t)(s.columns - 3) * (size_t)(s.rows - 3);
        for (size_t k = 0; k < patches; ++k) {
            FUZZ_CHECK(s.patches[k].control_points == s.control_points);
            FUZZ_CHECK(s.patches[k].control_normals == s.control_normals);
            FUZZ_CHECK(s.patches[k].stride == s.columns);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = write_fuzz_input("surface.txt", data, size);
    make_previous_set();
    const Surface* previous_array = surfaces;
    const ControlPoint* previous_points = surfaces[0].control_points;

    const int result = load_surface_file(path);
    FUZZ_CHECK(result == 0 || result == 1);
    if (result == 1) {
        check_loaded_set(size, false);
    } else {
        const bool kept = is_previous_set(previous_array, previous_points);
        FUZZ_CHECK(kept || (surfaces == nullptr && surface_count == 0));
        const bool header_wrong = size < 16 || std::memcmp(data, "B-Spline Surface", 16) != 0 ||
                                  std::memchr(data, '\n', 16) != nullptr;
        if (header_wrong) FUZZ_CHECK(kept);
    }
    release_surfaces();
    FUZZ_CHECK(surfaces == nullptr && surface_count == 0);

    const char* text = (const char*)data;
    for (int format = 0; format < 2; ++format) {
        ImportedFile file = {};
        SurfaceLoadError error = {};
        const int read = format == 0 ? read_bpt_file(&file, &error, text, size)
                                     : read_obj_file(&file, &error, text, size);
        if (!read) {
            FUZZ_CHECK(error.line >= 0 && std::memchr(error.message, 0, sizeof error.message));
            continue;
        }
        SurfaceSet set;
        SurfaceSource source = {};
        if (!build_imported_set(&set, &source, &error, file)) continue;
        surfaces = set.surfaces;
        surface_count = set.count;
        check_loaded_set(size, true);
        source.text = (char*)text;
        source.text_size = (int64_t)size;
        std::string saved;
        FUZZ_CHECK(edited_source_text(&saved, source, surfaces, surface_count) == 1);
        FUZZ_CHECK(saved.size() == size && std::memcmp(saved.data(), data, size) == 0);
        release_surfaces();
        source.text = nullptr;
        release_source_bookkeeping(source);
    }
    return 0;
}

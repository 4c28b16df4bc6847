/*
 * Tests the reader of the "B-Spline Surface" text format and the global surface set it fills. Each
 * table case is written to one scratch file and loaded after a single 3 x 2 mesh has been
 * installed. The case can then check whether the reader left that set untouched, emptied it, or
 * replaced it with the expected meshes. Further tests cover a missing file, the patch records
 * built for each mesh size, and releasing the set twice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface/patch.h"
#include "surface/surface.h"
#include "test_files.h"

namespace {

// The table shows the reader compares these 16 characters case by case and ignores anything after
// them on the line, so "B-Spline Surfaces v2.1" passes and "B-Spline Surfac" fails.
const char* const HEADER = "B-Spline Surface\n";
// The four points of a 2 x 2 mesh, and what they read as.
const char* const SQUARE = "0 0 0\n1 0 0\n0 1 0\n1 1 0.5\n";
// Flat x, y, z triples in file order, three floats per point, because expect_set reads point k at
// indices 3k, 3k+1 and 3k+2.
const std::vector<float> SQUARE_XYZ = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5f};

// UNTOUCHED means the same array pointer and still PREVIOUS; EMPTY means a zero count and a null
// array; LOADED means the set equals the case's meshes.
enum class After { UNTOUCHED, EMPTY, LOADED };

struct ReadCase {
    const char* name;
    std::string text;
    int result;
    After after;
    // Compared only for LOADED cases; the other outcomes check the set by their own rule.
    std::vector<MeshFixture> meshes;  // when LOADED
};

// The set the reader finds before each case: one 3 x 2 mesh.
const MeshFixture PREVIOUS = {3, 2, {0, 0, 7, 1, 0, 7, 2, 0, 7, 0, 1, 7, 1, 1, 7, 2, 1, 7}};

// Sizes are checked with ASSERT so a wrong size stops the check before the point loop indexes past
// the loaded array. Coordinates must match exactly, and w must be 1 for every point, since the
// file holds no w.
void expect_set(const std::vector<MeshFixture>& meshes, const char* name) {
    SCOPED_TRACE(name);
    ASSERT_EQ(surface_count, (int32_t)meshes.size());
    for (size_t s = 0; s < meshes.size(); ++s) {
        const Surface& surface = surfaces[s];
        ASSERT_EQ(surface.columns, meshes[s].columns);
        ASSERT_EQ(surface.rows, meshes[s].rows);
        for (int32_t k = 0; k < surface.columns * surface.rows; ++k) {
            const ControlPoint& p = surface.control_points[k];
            EXPECT_EQ(p.x, meshes[s].xyz[3 * k]) << "point " << k;
            EXPECT_EQ(p.y, meshes[s].xyz[3 * k + 1]) << "point " << k;
            EXPECT_EQ(p.z, meshes[s].xyz[3 * k + 2]) << "point " << k;
            EXPECT_EQ(p.w, 1.0f) << "point " << k;
        }
    }
}

TEST(SurfaceFileRead, Table) {
    const std::string long_piece(255, 'x');  // a whole line buffer of text
    // Worked sizes: 46341 x 46341 is 2147488281, just past INT32_MAX, and 4294967298 is 2^32 + 2,
    // which would wrap to 2 if cut to 32 bits. 40000 x 50000 fits in 32 bits but is too many
    // points to allocate. In "a long line is read in pieces of 255", the 255 x's are followed by
    // "1 0 0" on the same line, so that point is read from the second piece.
    const std::vector<ReadCase> cases = {
        {"plain file", std::string(HEADER) + "\n1\n\n2 2\n\n" + SQUARE, 1, After::LOADED,
         {{2, 2, SQUARE_XYZ}}},
        {"header with more after its 16 characters",
         std::string("B-Spline Surfaces v2.1\n1\n2 2\n") + SQUARE, 1, After::LOADED,
         {{2, 2, SQUARE_XYZ}}},
        {"header in lower case", std::string("b-spline surface\n1\n2 2\n") + SQUARE, 0,
         After::UNTOUCHED, {}},
        {"header cut short", std::string("B-Spline Surfac\n1\n2 2\n") + SQUARE, 0,
         After::UNTOUCHED, {}},
        {"empty file", "", 0, After::UNTOUCHED, {}},
        {"no count line", std::string(HEADER) + "\n  \nno count here\n", 0, After::UNTOUCHED, {}},
        {"header only, no line end", "B-Spline Surface", 0, After::UNTOUCHED, {}},
        {"blank and text lines before each value",
         std::string(HEADER) + "\nsurfaces:\n\n 1\nsize?\n\n 2 2\nthe points\n0 0 0\n\n1 0 0\n"
                               "not a point\n0 1 0\n\n\n1 1 0.5\n",
         1, After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"words after the count and the size",
         std::string(HEADER) + "1 surface\n2 2 columns rows\n" + SQUARE, 1, After::LOADED,
         {{2, 2, SQUARE_XYZ}}},
        {"four numbers on a point line, two numbers skipped",
         std::string(HEADER) + "1\n2 2\n0 0 0 9\n1 0\n1 0 0\n0 1 0 9 9\n1 1 0.5\n", 1,
         After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"three integers where the size is expected",
         std::string(HEADER) + "1\n2 2 7\n" + SQUARE, 1, After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"a decimal point is never a size line",
         std::string(HEADER) + "1\n1.5 2 3\n2 2\n" + SQUARE, 1, After::LOADED,
         {{2, 2, SQUARE_XYZ}}},
        {"count 0 empties the set", std::string(HEADER) + "0\n2 2\n" + SQUARE, 1, After::EMPTY,
         {}},
        {"carriage returns before the line feeds",
         "B-Spline Surface\r\n\r\n1\r\n\r\n2 2\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\n1 1 0.5\r\n", 1,
         After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"lines after the last point are never read",
         std::string(HEADER) + "1\n2 2\n" + SQUARE + "2 2\n\xff garbage 1 2\n" + long_piece, 1,
         After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"a long line is read in pieces of 255",
         std::string(HEADER) + "1\n2 2\n0 0 0\n" + long_piece + "1 0 0\n0 1 0\n1 1 0.5\n", 1,
         After::LOADED, {{2, 2, SQUARE_XYZ}}},
        {"two surfaces in file order",
         std::string(HEADER) + "2\n2 2\n" + SQUARE + "3 2\n0 0 7\n1 0 7\n2 0 7\n0 1 7\n1 1 7\n2 1 7\n",
         1, After::LOADED, {{2, 2, SQUARE_XYZ}, PREVIOUS}},
        {"end of file before a size line", std::string(HEADER) + "2\n2 2\n" + SQUARE, 0,
         After::EMPTY, {}},
        {"end of file before the last point",
         std::string(HEADER) + "1\n2 2\n0 0 0\n1 0 0\n0 1 0\n", 0, After::EMPTY, {}},
        {"end of file in the second surface",
         std::string(HEADER) + "2\n2 2\n" + SQUARE + "2 2\n0 0 0\n", 0, After::EMPTY, {}},
        // Sizes and counts no mesh can have fail like an allocation failure.
        {"negative count", std::string(HEADER) + "-1\n2 2\n" + SQUARE, 0, After::EMPTY, {}},
        {"count too large to allocate", std::string(HEADER) + "2147483647\n2 2\n" + SQUARE, 0,
         After::EMPTY, {}},
        {"one column", std::string(HEADER) + "1\n1 4\n0 0 0\n0 1 0\n0 2 0\n0 3 0\n", 0,
         After::EMPTY, {}},
        {"one row", std::string(HEADER) + "1\n4 1\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n", 0,
         After::EMPTY, {}},
        {"zero size", std::string(HEADER) + "1\n0 0\n", 0, After::EMPTY, {}},
        {"negative size", std::string(HEADER) + "1\n-2 3\n" + SQUARE, 0, After::EMPTY, {}},
        {"point count beyond 32 bits", std::string(HEADER) + "1\n46341 46341\n" + SQUARE, 0,
         After::EMPTY, {}},
        {"size beyond 32 bits", std::string(HEADER) + "1\n99999999999 2\n" + SQUARE, 0,
         After::EMPTY, {}},
        {"wrapped size is not taken as small",
         std::string(HEADER) + "1\n4294967298 2\n" + SQUARE, 0, After::EMPTY, {}},
        {"points that cannot be allocated", std::string(HEADER) + "1\n40000 50000\n" + SQUARE, 0,
         After::EMPTY, {}},
    };

    // One file path is rewritten for every case, so each load sees only that case's text.
    ScratchFolder folder;
    const std::string path = folder.file("ripla.txt");
    for (const ReadCase& c : cases) {
        // Reinstalling before each case gives every case the same starting set. The pointer is
        // kept so UNTOUCHED can prove the array was not replaced, not just refilled with equal
        // values.
        install_surfaces({PREVIOUS});
        const Surface* previous_array = surfaces;
        write_text(path, c.text);
        EXPECT_EQ(load_surface_file(path.c_str()), c.result) << c.name;
        // In the table, failures at the header leave the set as it was, while failures after a
        // valid header empty it.
        switch (c.after) {
        case After::UNTOUCHED:
            EXPECT_EQ(surfaces, previous_array) << c.name;
            expect_set({PREVIOUS}, c.name);
            break;
        case After::EMPTY:
            EXPECT_EQ(surface_count, 0) << c.name;
            EXPECT_EQ(surfaces, nullptr) << c.name;
            break;
        case After::LOADED:
            expect_set(c.meshes, c.name);
            break;
        }
    }
    release_surfaces();
}

// A file that cannot be opened counts as a failure before the header and keeps the set.
TEST(SurfaceFileRead, MissingFileLeavesTheSet) {
    install_surfaces({PREVIOUS});
    const Surface* previous_array = surfaces;
    EXPECT_EQ(load_surface_file("/nonexistent-folder/ripla.txt"), 0);
    EXPECT_EQ(surfaces, previous_array);
    expect_set({PREVIOUS}, "missing file");
    release_surfaces();
}

// Patch records: one per B-spline patch position, all pointing at the mesh.
TEST(SurfaceFileRead, PatchRecords) {
    struct Size {
        // patches is the expected number of patch records, 0 meaning a null pointer. For 5 x 7 it
        // is (5 - 3) * (7 - 3) = 8, for 4 x 4 it is 1, and any side below 4 gives 0.
        int32_t columns, rows, patches;
    };
    const std::vector<Size> sizes = {{4, 4, 1}, {3, 7, 0}, {7, 3, 0}, {2, 2, 0}, {5, 7, 8}};
    ScratchFolder folder;
    const std::string path = folder.file("ripla.txt");
    for (const Size& size : sizes) {
        std::string text = std::string(HEADER) + "1\n" + std::to_string(size.columns) + " " +
                           std::to_string(size.rows) + "\n";
        // Point k lies at (k % columns, k / columns, 0), a flat grid row by row, so the normal
        // check below expects +z.
        for (int32_t k = 0; k < size.columns * size.rows; ++k)
            text += std::to_string(k % size.columns) + " " + std::to_string(k / size.columns) +
                    " 0\n";
        write_text(path, text);
        ASSERT_EQ(load_surface_file(path.c_str()), 1);
        const Surface& surface = surfaces[0];
        if (size.patches == 0) {
            EXPECT_EQ(surface.patches, nullptr) << size.columns << " x " << size.rows;
            // Meshes without patches skip the normal check as well.
            continue;
        }
        ASSERT_NE(surface.patches, nullptr);
        for (int32_t k = 0; k < size.patches; ++k) {
            EXPECT_EQ(surface.patches[k].control_points, surface.control_points);
            EXPECT_EQ(surface.patches[k].control_normals, surface.control_normals);
            // The stride equal to the column count means each patch walks the shared mesh row by
            // row.
            EXPECT_EQ(surface.patches[k].stride, size.columns);
        }
        // The normals come with the load: a flat mesh faces +z.
        EXPECT_EQ(surface.control_normals[0].z, 1.0f);
    }
    release_surfaces();
}

TEST(SurfaceSet, ReleaseEmptiesTheSet) {
    install_surfaces({PREVIOUS, PREVIOUS});
    release_surfaces();
    EXPECT_EQ(surfaces, nullptr);
    EXPECT_EQ(surface_count, 0);
    // A second release must find the already empty set and keep its count at 0.
    release_surfaces();  // an empty set releases to the same
    EXPECT_EQ(surface_count, 0);
}

}  // namespace

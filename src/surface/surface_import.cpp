/*
 * Builds a surface set from an imported file, together with the bookkeeping that lets edits be
 * written back into its text. Coordinates are divided by the start world scale and kept as floats.
 * When any mesh is Bezier, every Bezier mesh is cut into 4x4 patches, which join_patches merges
 * where they share edges, and every B-spline mesh is converted to a Bezier mesh whose points as
 * read are kept for the write-back. Otherwise the B-spline meshes are used directly, and each
 * point is linked to its own line. Everything is allocated before *source is replaced, so a
 * failure leaves the old bookkeeping in place.
 */
#include "surface/surface_import.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/view_settings.h"
#include "surface/bspline_bezier.h"
#include "surface/patch_join.h"

namespace {

// A surface being built: its points and, per point, the file lines it came from.
struct BuiltSurface {
    int32_t columns, rows;
    std::vector<ControlPoint> points;
    std::vector<std::pair<int32_t, int32_t>> links;  // (point, imported point)
    // Index into file.meshes of the B-spline mesh this surface was converted from. Such a surface
    // has no links; its lines are rewritten through a ConvertedSurface.
    int32_t converted_from;                           // mesh number, or -1
};

template <typename T>
T* copy_out(const std::vector<T>& values) {
    // An empty vector gives null, so a null result is treated as failure only when the vector was
    // not empty.
    if (values.empty()) return nullptr;
    T* block = (T*)std::malloc(values.size() * sizeof(T));
    if (block) std::memcpy(block, values.data(), values.size() * sizeof(T));
    return block;
}

void add_joined(std::vector<BuiltSurface>* built, const JoinedMesh& mesh,
                const std::vector<JoinPatch>& patches, const std::vector<ControlPoint>& values) {
    // Neighbouring patches share a border row or column: 2 x 1 patches give 7 x 4 points.
    BuiltSurface surface = {3 * mesh.patch_columns + 1, 3 * mesh.patch_rows + 1, {}, {}, -1};
    surface.points.resize((size_t)surface.columns * surface.rows);
    for (int32_t r = 0; r < mesh.patch_rows; ++r) {
        for (int32_t c = 0; c < mesh.patch_columns; ++c) {
            const size_t cell = (size_t)r * mesh.patch_columns + c;
            const JoinPatch& patch = patches[mesh.patches[cell]];
            for (int32_t i = 0; i < 4; ++i) {
                for (int32_t j = 0; j < 4; ++j) {
                    const int32_t id = turned_point(patch, mesh.turns[cell], i, j);
                    // At a shared border, a later cell writes the same position again. Joined
                    // edges have equal values, so the point stays the same, and each point number
                    // still gets a link.
                    const int32_t at = (3 * r + i) * surface.columns + 3 * c + j;
                    surface.points[at] = values[id];
                    surface.links.push_back({at, id});
                }
            }
        }
    }
    // A point shared by patches that share its line (OBJ indices) is one link.
    std::sort(surface.links.begin(), surface.links.end());
    // Removes repeated (position, point number) pairs that patches sharing a border point produce.
    surface.links.erase(std::unique(surface.links.begin(), surface.links.end()), surface.links.end());
    built->push_back(std::move(surface));
}

void add_converted(std::vector<BuiltSurface>* built, const ImportedMesh& mesh, int32_t number,
                   const std::vector<int32_t>& mesh_points, const std::vector<ControlPoint>& values) {
    std::vector<double> points;
    for (size_t k = 0; k < (size_t)mesh.columns * mesh.rows; ++k) {
        // mesh_points from mesh.first holds indices into values, in row order.
        const ControlPoint& p = values[mesh_points[mesh.first + k]];
        points.insert(points.end(), {(double)p.x, (double)p.y, (double)p.z});
    }
    std::vector<double> bezier;
    bspline_to_bezier(&bezier, points, mesh.columns, mesh.rows, 3);
    BuiltSurface surface = {bezier_count(mesh.columns), bezier_count(mesh.rows), {}, {}, number};
    // Reads whole triples only.
    for (size_t k = 0; k + 2 < bezier.size(); k += 3)
        surface.points.push_back({(float)bezier[k], (float)bezier[k + 1], (float)bezier[k + 2], 1.0f});
    built->push_back(std::move(surface));
}

}  // namespace

void release_source_bookkeeping(SurfaceSource& source) {
    for (int32_t i = 0; i < source.converted_count; ++i) {
        std::free(source.converted[i].lines);
        std::free(source.converted[i].bezier_as_read);
    }
    std::free(source.converted);
    std::free(source.point_lines);
    std::free(source.point_links);
    source.converted = nullptr;
    source.converted_count = 0;
    source.point_lines = nullptr;
    source.point_line_count = 0;
    source.point_links = nullptr;
    source.point_link_count = 0;
}

int build_imported_set(SurfaceSet* set, SurfaceSource* source, SurfaceLoadError* error,
                       const ImportedFile& file) {
    *set = {nullptr, 0};
    // The same scale is stored in *source so that the write-back can multiply it back out.
    const WorldScale scale = START_WORLD_SCALE;
    std::vector<ControlPoint> values;
    values.reserve(file.points.size());
    for (const ImportedPoint& point : file.points) {
        const ControlPoint p = {(float)(point.x / scale.x), (float)(point.y / scale.y),
                                (float)(point.z / scale.z), 1.0f};
        // The check is made after the float conversion, so a double such as 1e300, which becomes
        // infinite as a float, is refused at its own line.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return refuse(error, point.line, "a coordinate beyond the range of a float");
        values.push_back(p);
    }
    // This is checked after the points, so a bad coordinate is reported first.
    if (file.meshes.empty()) return refuse(error, 0, "the file has no surfaces to draw");

    bool any_bezier = false;
    for (const ImportedMesh& mesh : file.meshes) any_bezier = any_bezier || mesh.bezier;

    std::vector<BuiltSurface> built;
    std::vector<JoinPatch> patches;
    for (const ImportedMesh& mesh : file.meshes) {
        if (!mesh.bezier) continue;
        // Patches start every third row and column: a mesh of 7 rows gives patch rows at 0 and 3.
        for (int32_t r = 0; r + 3 < mesh.rows; r += 3) {
            for (int32_t c = 0; c + 3 < mesh.columns; c += 3) {
                JoinPatch patch;
                for (int32_t i = 0; i < 4; ++i)
                    for (int32_t j = 0; j < 4; ++j)
                        patch.points[i * 4 + j] = file.mesh_points[mesh.first + (size_t)(r + i) * mesh.columns + c + j];
                patches.push_back(patch);
            }
        }
    }
    std::vector<JoinedMesh> joined;
    join_patches(&joined, patches, values);
    for (const JoinedMesh& mesh : joined) add_joined(&built, mesh, patches, values);

    // Counted for the notice at the end.
    int32_t converted = 0;
    for (size_t m = 0; m < file.meshes.size(); ++m) {
        const ImportedMesh& mesh = file.meshes[m];
        if (mesh.bezier) continue;
        if (any_bezier) {
            add_converted(&built, mesh, (int32_t)m, file.mesh_points, values);
            ++converted;
            continue;
        }
        BuiltSurface surface = {mesh.columns, mesh.rows, {}, {}, -1};
        for (int32_t k = 0; k < mesh.columns * mesh.rows; ++k) {
            const int32_t id = file.mesh_points[mesh.first + k];
            surface.points.push_back(values[id]);
            surface.links.push_back({k, id});
        }
        built.push_back(std::move(surface));
    }

    // Everything the set and the bookkeeping need, allocated before anything is kept.
    std::vector<PointLine> lines;
    for (const ImportedPoint& point : file.points) lines.push_back({point.begin, point.end});
    std::vector<PointLink> links;
    std::vector<ConvertedSurface> conversions;
    bool ok = true;
    // calloc zeroes the records, so release_surface_set can free a set that was only partly set
    // up.
    set->surfaces = (Surface*)std::calloc(built.size(), sizeof(Surface));
    ok = set->surfaces != nullptr;
    if (ok) set->count = (int32_t)built.size();
    for (size_t s = 0; ok && s < built.size(); ++s) {
        const BuiltSurface& b = built[s];
        Surface& surface = set->surfaces[s];
        surface.columns = b.columns;
        surface.rows = b.rows;
        surface.control_points = copy_out(b.points);
        ok = surface.control_points != nullptr && set_up_surface(surface);
        for (const auto& [point, id] : b.links) {
            const ControlPoint& p = b.points[point];
            // The floats stored here are the baseline that edited_source_text compares by bits.
            links.push_back({(int32_t)s, point, id, p.x, p.y, p.z});
        }
        if (ok && b.converted_from >= 0) {
            const ImportedMesh& mesh = file.meshes[b.converted_from];
            std::vector<int32_t> mesh_lines(file.mesh_points.begin() + mesh.first,
                                            file.mesh_points.begin() + mesh.first + (size_t)mesh.columns * mesh.rows);
            std::vector<float> as_read;
            for (const ControlPoint& p : b.points) as_read.insert(as_read.end(), {p.x, p.y, p.z});
            // as_read is the baseline that add_converted_edits subtracts from the current Bezier
            // points.
            ConvertedSurface c = {(int32_t)s, mesh.columns, mesh.rows, copy_out(mesh_lines), copy_out(as_read)};
            conversions.push_back(c);
            ok = c.lines != nullptr && c.bezier_as_read != nullptr;
        }
    }
    SurfaceSource kept = {};
    kept.point_lines = copy_out(lines);
    kept.point_line_count = (int32_t)lines.size();
    kept.point_links = copy_out(links);
    kept.point_link_count = (int32_t)links.size();
    kept.converted = copy_out(conversions);
    // When the conversions array could not be allocated, the count is 0 so
    // release_source_bookkeeping does not walk a null array; the blocks of each conversion are
    // then freed below.
    kept.converted_count = conversions.empty() || kept.converted ? (int32_t)conversions.size() : 0;
    ok = ok && (lines.empty() || kept.point_lines) && (links.empty() || kept.point_links) &&
         (conversions.empty() || kept.converted);
    if (!ok) {
        if (!kept.converted) {
            for (const ConvertedSurface& c : conversions) {
                std::free(c.lines);
                std::free(c.bezier_as_read);
            }
        }
        release_source_bookkeeping(kept);
        release_surface_set(*set);
        return refuse(error, 0, "no memory for the surfaces");
    }

    // The old bookkeeping is released only once every allocation has succeeded.
    release_source_bookkeeping(*source);
    source->point_lines = kept.point_lines;
    source->point_line_count = kept.point_line_count;
    source->point_links = kept.point_links;
    source->point_link_count = kept.point_link_count;
    source->converted = kept.converted;
    source->converted_count = kept.converted_count;
    source->bezier = any_bezier ? 1 : 0;
    source->scale_x = scale.x;
    source->scale_y = scale.y;
    source->scale_z = scale.z;
    source->notice[0] = '\0';
    // With two converted meshes this reads "2 B-spline surfaces shown as Bezier meshes of the same
    // shape".
    if (converted > 0)
        std::snprintf(source->notice, sizeof source->notice,
                      "%d B-spline surface%s shown as Bezier meshes of the same shape", (int)converted,
                      converted == 1 ? "" : "s");
    return 1;
}

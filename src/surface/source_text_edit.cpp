/*
 * Rebuilds an imported file's text with the set's edits written back into it. edited_source_text
 * first gives each point line at most one Edit. Direct links compare each linked point's current
 * floats with the bits recorded at import. Converted B-spline surfaces go through
 * add_converted_edits, which measures how far the Bezier mesh has moved from its copy as read and
 * carries that change back to the B-spline points. Links are handled before conversions, and a set
 * Edit is never replaced, so a line claimed by both keeps the linked point's value. The text is
 * then copied with each edited line's span replaced by three "%.9g" numbers.
 */
#include "surface/source_text_edit.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "surface/bspline_bezier.h"
#include "surface/text_lines.h"

namespace {

// When set is false the line keeps its text and x, y, z are unused.
struct Edit {
    bool set;
    double x, y, z;  // in the file's units
};

// Compares raw bits, so any bit difference counts as a change, and +0 and -0 differ.
bool same_bits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The three numbers of a point line as they stand in the text.
bool numbers_in_text(double (&xyz)[3], const SurfaceSource& source, const PointLine& line) {
    // A span outside the text fails the check, which makes the whole rewrite return 0.
    if (line.begin < 0 || line.end > source.text_size || line.begin > line.end) return false;
    const TextLine span = {source.text + line.begin, source.text + line.end, 0};
    TextWord words[3];
    // A line that does not give three words, or a word that does not parse as a number, fails the
    // same way.
    if (split_words(words, 3, span) != 3) return false;
    for (int k = 0; k < 3; ++k)
        if (!parse_number(&xyz[k], words[k])) return false;
    return true;
}

// A converted B-spline surface: the change of its Bezier mesh carried back
// to the B-spline points by least squares.
bool add_converted_edits(std::vector<Edit>& edits, const SurfaceSource& source,
                         const ConvertedSurface& converted, const Surface& surface) {
    // The surface must still have the size the conversion gave it; otherwise the set was not built
    // from this bookkeeping.
    const int32_t columns = bezier_count(converted.columns);
    const int32_t rows = bezier_count(converted.rows);
    if (surface.columns != columns || surface.rows != rows) return false;
    // Holds, for each Bezier point, its current coordinates minus the coordinates as read, in the
    // set's units.
    std::vector<double> change((size_t)columns * rows * 3);
    bool changed = false;
    for (size_t k = 0; k < (size_t)columns * rows; ++k) {
        const ControlPoint& p = surface.control_points[k];
        const float* as_read = converted.bezier_as_read + 3 * k;
        change[3 * k] = (double)p.x - as_read[0];
        change[3 * k + 1] = (double)p.y - as_read[1];
        change[3 * k + 2] = (double)p.z - as_read[2];
        // changed only tracks bit differences, so a surface untouched since import returns at the
        // next check without the least squares step and leaves its lines as they were.
        changed = changed || !same_bits(p.x, as_read[0]) || !same_bits(p.y, as_read[1]) ||
                  !same_bits(p.z, as_read[2]);
    }
    if (!changed) return true;
    std::vector<double> bspline_change;
    bezier_change_to_bspline(&bspline_change, change, converted.columns, converted.rows, 3);
    // The file value was divided by the scale at import. With an old text value of 12.5 and a
    // scale of 2.5, before is 5.0f; a change of 0.25 gives 5.25f, which is written as 13.125.
    const double scale[3] = {source.scale_x, source.scale_y, source.scale_z};
    for (size_t k = 0; k < (size_t)converted.columns * converted.rows; ++k) {
        const int32_t line = converted.lines[k];
        // converted.lines[k] indexes the point lines, one per B-spline point in mesh order.
        if (line < 0 || line >= source.point_line_count) return false;
        double old_value[3];
        if (!numbers_in_text(old_value, source, source.point_lines[line])) return false;
        double value[3];
        bool moved = false;
        for (int d = 0; d < 3; ++d) {
            // A change below what the point's float holds is no change.
            const float before = (float)(old_value[d] / scale[d]);
            const float after = (float)((double)before + bspline_change[3 * k + d]);
            // A change that rounds away in float (1e-9 added to 5.0f) keeps the old number exactly
            // rather than reformatting it.
            value[d] = same_bits(before, after) ? old_value[d] : (double)after * scale[d];
            moved = moved || !same_bits(before, after);
        }
        // A line already set by a direct link or an earlier conversion keeps that value.
        if (moved && !edits[line].set) edits[line] = {true, value[0], value[1], value[2]};
    }
    return true;
}

}  // namespace

int edited_source_text(std::string* text, const SurfaceSource& source, const Surface* set,
                       int32_t count) {
    std::vector<Edit> edits((size_t)source.point_line_count, Edit{false, 0, 0, 0});
    for (int32_t k = 0; k < source.point_link_count; ++k) {
        const PointLink& link = source.point_links[k];
        if (link.surface < 0 || link.surface >= count || link.line < 0 ||
            link.line >= source.point_line_count)
            return 0;
        const Surface& surface = set[link.surface];
        // The link's point index must lie within this surface's columns x rows.
        if (link.point < 0 || link.point >= surface.columns * surface.rows) return 0;
        const ControlPoint& p = surface.control_points[link.point];
        // link.x, y, z are the floats as built at import; equal bits mean the point was never
        // moved or was moved back exactly.
        if (same_bits(p.x, link.x) && same_bits(p.y, link.y) && same_bits(p.z, link.z)) continue;
        if (edits[link.line].set) continue;
        edits[link.line] = {true, (double)p.x * source.scale_x, (double)p.y * source.scale_y,
                            (double)p.z * source.scale_z};
    }
    for (int32_t k = 0; k < source.converted_count; ++k) {
        const ConvertedSurface& converted = source.converted[k];
        if (converted.surface < 0 || converted.surface >= count) return 0;
        if (!add_converted_edits(edits, source, converted, set[converted.surface])) return 0;
    }

    // Point lines come in the order of the text.
    text->clear();
    // copied is the text offset up to which bytes have been appended.
    int64_t copied = 0;
    for (int32_t line = 0; line < source.point_line_count; ++line) {
        if (!edits[line].set) continue;
        const PointLine& span = source.point_lines[line];
        // A span that starts before copied means the lines overlap or are out of order, so the
        // rewrite is refused.
        if (span.begin < copied || span.end > source.text_size) return 0;
        text->append(source.text + copied, (size_t)(span.begin - copied));
        char numbers[96];
        std::snprintf(numbers, sizeof numbers, "%.9g %.9g %.9g", edits[line].x, edits[line].y,
                      edits[line].z);
        text->append(numbers);
        copied = span.end;
    }
    // Appends everything after the last edited line, or the whole text when nothing changed.
    text->append(source.text + copied, (size_t)(source.text_size - copied));
    return 1;
}

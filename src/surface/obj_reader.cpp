// Free-form surfaces of a Wavefront OBJ file: v lines, cstype bezier or
// bspline, deg 3 3, and surf ... end with its parm u and parm v lines. A line
// ending in a backslash goes on on the next. Polygonal content and
// statements that shape nothing drawable here (groups, materials, curves,
// trimming) are passed over; rational and other degrees refuse the file.
#include <cmath>
#include <vector>

#include "surface/imported_file.h"
#include "surface/text_lines.h"

namespace {

// One statement: its words over however many lines it was continued on.
struct Statement {
    // Each word keeps its span in the file text, so a word from a continued line still points into
    // its own line; lines runs parallel to words, index for index.
    std::vector<TextWord> words;
    std::vector<int32_t> lines;  // line of each word
    int32_t line;                // where it starts
};

// Reads physical lines until one does not end in a backslash, and returns false only when no line
// at all was left. A blank line yields a statement with no words, which the caller skips.
bool next_statement(Statement* statement, TextCursor& cursor) {
    statement->words.clear();
    statement->lines.clear();
    TextLine line;
    bool continued = true;
    bool any = false;
    while (continued && next_line(cursor, &line)) {
        // A continued statement reports the line it began on; each word keeps its own line in
        // lines.
        if (!any) statement->line = line.number;
        any = true;
        continued = false;
        const char* at = line.begin;
        TextWord word;
        while (next_word(&word, &at, line)) {
            statement->words.push_back(word);
            statement->lines.push_back(line.number);
        }
        // The backslash counts only at the end of a word from this same line, so a line with no
        // words ends the statement even when the previous line's last word ended in a backslash.
        if (!statement->words.empty() && statement->lines.back() == line.number &&
            statement->words.back().end[-1] == '\\') {
            continued = true;
            TextWord& last = statement->words.back();
            // The backslash is cut off the word; when it stood alone, as in "v 1 2 3 \", the word
            // left is empty and is dropped.
            --last.end;
            if (last.begin == last.end) {
                statement->words.pop_back();
                statement->lines.pop_back();
            }
        }
    }
    return any;
}

// An unknown type is kept as CSTYPE_OTHER rather than refused, so only a surf that uses it fails.
enum CurveType { CSTYPE_NONE, CSTYPE_BEZIER, CSTYPE_BSPLINE, CSTYPE_OTHER };

// Values are in file order, each no smaller than the one before, as read_parameters checks.
struct Parameters {
    std::vector<double> values;
    int32_t line;  // 0 when not given
};

// A positive vertex number met before the whole file is read; it may name a v line further on, so
// it is checked and written into its slot at the end.
struct PendingIndex {
    size_t slot;    // in mesh_points
    int64_t index;  // 1-based
    int32_t line;
};

// cstype and deg stay in force for every later surf until changed; the surf fields describe the
// one surface open between surf and end.
struct ObjReader {
    ImportedFile* file;
    SurfaceLoadError* error;
    const char* text;
    CurveType cstype = CSTYPE_NONE;
    int32_t cstype_line = 0;
    bool rational = false;
    int64_t degree_u = 0, degree_v = 0;
    int32_t degree_line = 0;
    bool in_surface = false;
    bool in_curve = false;
    ImportedMesh surface = {};
    int32_t surface_line = 0;
    // A pending number n is stored as -n - 1, so vertex 5 becomes -6 and end_surface gets 5 back
    // as -(-6) - 1.
    std::vector<int64_t> indices;  // resolved to 0-based, or -1 when still pending
    std::vector<int32_t> index_lines;
    Parameters parm_u, parm_v;
    std::vector<PendingIndex> pending;
};

// Words after z are ignored; the span runs from the start of x to the end of z.
int read_vertex(ObjReader& r, const Statement& s) {
    ImportedPoint point = {s.line, 0, 0, 0, 0, 0};
    if (s.words.size() < 4 || !parse_number(&point.x, s.words[1]) || !parse_number(&point.y, s.words[2]) ||
        !parse_number(&point.z, s.words[3]))
        return refuse(r.error, s.line, "expected v x y z with three numbers");
    point.begin = s.words[1].begin - r.text;
    point.end = s.words[3].end - r.text;
    r.file->points.push_back(point);
    return 1;
}

// Exactly one type word must follow an optional rat; "cstype rat bspline" sets rational and
// CSTYPE_BSPLINE.
int read_cstype(ObjReader& r, const Statement& s) {
    size_t k = 1;
    r.rational = k < s.words.size() && word_is(s.words[k], "rat");
    if (r.rational) ++k;
    if (k + 1 != s.words.size()) return refuse(r.error, s.line, "expected cstype [rat] bezier or bspline");
    r.cstype = word_is(s.words[k], "bezier") ? CSTYPE_BEZIER
               : word_is(s.words[k], "bspline") ? CSTYPE_BSPLINE
                                                : CSTYPE_OTHER;
    r.cstype_line = s.line;
    return 1;
}

int read_degree(ObjReader& r, const Statement& s) {
    // Reset first, so "deg 3" alone leaves degree_v at 0 and a later surf is refused as deg 3 0.
    r.degree_v = 0;
    if (s.words.size() < 2 || s.words.size() > 3 || !parse_integer(&r.degree_u, s.words[1]) ||
        (s.words.size() == 3 && !parse_integer(&r.degree_v, s.words[2])))
        return refuse(r.error, s.line, "expected deg with one or two whole numbers");
    r.degree_line = s.line;
    return 1;
}

// Checks run in the order open surf, cstype, rat, type, deg, so the message names the first
// setting that is missing or not drawn, at the line that set it.
int start_surface(ObjReader& r, const Statement& s) {
    if (r.in_surface)
        return refuse(r.error, s.line, "surf before the end of the surf on line %d", (int)r.surface_line);
    if (r.cstype == CSTYPE_NONE) return refuse(r.error, s.line, "surf without a cstype before it");
    if (r.rational)
        return refuse(r.error, r.cstype_line, "cstype rat: rational surfaces are not drawn (surf on line %d)",
                      (int)s.line);
    if (r.cstype == CSTYPE_OTHER)
        return refuse(r.error, r.cstype_line,
                      "only cstype bezier and bspline surfaces are drawn (surf on line %d)", (int)s.line);
    if (r.degree_line == 0) return refuse(r.error, s.line, "surf without deg 3 3 before it");
    if (r.degree_u != 3 || r.degree_v != 3)
        return refuse(r.error, r.degree_line, "deg %lld %lld: only deg 3 3 is drawn (surf on line %d)",
                      (long long)r.degree_u, (long long)r.degree_v, (int)s.line);

    double range[4];
    // A surf with a range but no control points gets past here and is refused at its end, where no
    // parm lines can give zero points.
    if (s.words.size() < 5) return refuse(r.error, s.line, "expected surf s0 s1 t0 t1 and its control points");
    for (int32_t k = 0; k < 4; ++k)
        if (!parse_number(&range[k], s.words[1 + k]))
            return refuse(r.error, s.lines[1 + k], "expected surf s0 s1 t0 t1 as numbers");
    r.indices.clear();
    r.index_lines.clear();
    const int64_t vertex_count = (int64_t)r.file->points.size();
    for (size_t k = 5; k < s.words.size(); ++k) {
        TextWord word = s.words[k];
        // Only the part before the first slash is the vertex number: "7/3/2" reads as 7.
        for (const char* p = word.begin; p < word.end; ++p) {
            if (*p == '/') {
                word.end = p;  // v/vt/vn: the vertex
                break;
            }
        }
        int64_t index = 0;
        if (!parse_integer(&index, word) || index == 0)
            return refuse(r.error, s.lines[k], "control point %d: expected a vertex number, 1 or more or negative",
                          (int)(k - 4));
        // A negative number counts back from the v lines read so far: with 10 of them, -1 becomes
        // 9 and -10 becomes 0, both final 0-based indices.
        if (index < 0) {
            if (-index > vertex_count)
                return refuse(r.error, s.lines[k], "vertex %lld reaches before the first v line (%lld so far)",
                              (long long)index, (long long)vertex_count);
            index = vertex_count + index;
        } else if (index > INT32_MAX) {
            return refuse(r.error, s.lines[k], "vertex %lld out of range", (long long)index);
        } else {
            // A positive number may name a v line still to come, so it is stored as -n - 1 (3
            // becomes -4), a negative value that no resolved index takes.
            index = -index - 1;  // 1-based, checked once every v line is known
        }
        r.indices.push_back(index);
        r.index_lines.push_back(s.lines[k]);
    }
    r.in_surface = true;
    r.surface_line = s.line;
    // parm lines belong to one surface; those of an earlier surf do not carry over.
    r.parm_u = {{}, 0};
    r.parm_v = {{}, 0};
    // columns and rows stay 0 until end, and the Bezier flag comes from the cstype in force at
    // surf.
    r.surface = {0, 0, r.cstype == CSTYPE_BEZIER ? 1 : 0, s.line, 0};
    return 1;
}

// A second parm u replaces the first. Equal neighbouring values pass here; whether repeats are
// allowed is decided at end by the surface type.
int read_parameters(ObjReader& r, const Statement& s) {
    if (s.words.size() < 2 || (!word_is(s.words[1], "u") && !word_is(s.words[1], "v")))
        return refuse(r.error, s.line, "expected parm u or parm v");
    Parameters& parameters = word_is(s.words[1], "u") ? r.parm_u : r.parm_v;
    parameters = {{}, s.line};
    for (size_t k = 2; k < s.words.size(); ++k) {
        double value = 0;
        if (!parse_number(&value, s.words[k]))
            return refuse(r.error, s.lines[k], "expected parameter values as numbers");
        if (!parameters.values.empty() && value < parameters.values.back())
            return refuse(r.error, s.lines[k], "parameter values must not decrease");
        parameters.values.push_back(value);
    }
    return 1;
}

// Control points along one direction from its parm line, or 0 when there is
// none; -1 when the line cannot be drawn (the error is filled).
int64_t points_from_parameters(ObjReader& r, const Parameters& parameters, const char* name) {
    // The failures return refuse's 0 minus 1, so one value both fills the error and signals it.
    if (parameters.line == 0) return 0;
    const int64_t count = (int64_t)parameters.values.size();
    const std::vector<double>& v = parameters.values;
    // A Bezier parm line lists segment ends: k + 1 strictly increasing values give k patches and
    // 3k + 1 points, so "parm u 0 1 2" gives 7.
    if (r.surface.bezier) {
        if (count < 2)
            return refuse(r.error, parameters.line, "parm %s: a Bezier surface needs 2 or more values", name) - 1;
        for (int64_t k = 1; k < count; ++k)
            if (!(v[k] > v[k - 1]))
                return refuse(r.error, parameters.line, "parm %s: segment ends must increase", name) - 1;
        return 3 * (count - 1) + 1;
    }
    // A cubic B-spline with n control points has n + 4 knots, so 8 knots give 4 points, one span.
    if (count < 8)
        return refuse(r.error, parameters.line, "parm %s: a cubic B-spline surface needs 8 or more knots",
                      name) - 1;
    // Knots must be evenly spaced within a millionth of the whole range: knots 0 through 7 give
    // step 1 and tolerance 7e-6. Equal first and last knots make the step 0 and refuse the line.
    const double step = (v[count - 1] - v[0]) / (double)(count - 1);
    const double tolerance = 1e-6 * std::fabs(v[count - 1] - v[0]);
    for (int64_t k = 1; k < count; ++k)
        if (!(step > 0.0) || std::fabs(v[k] - v[k - 1] - step) > tolerance)
            return refuse(r.error, parameters.line,
                          "parm %s: knots not evenly spaced; only uniform B-splines are drawn", name) - 1;
    return count - 4;
}

int end_surface(ObjReader& r, const Statement& s) {
    const int64_t total = (int64_t)r.indices.size();
    int64_t columns = points_from_parameters(r, r.parm_u, "u");
    int64_t rows = points_from_parameters(r, r.parm_v, "v");
    if (columns < 0 || rows < 0) return 0;
    // A missing parm line is what the other leaves; neither, one patch.
    if (columns == 0 && rows == 0 && total == 16) columns = rows = 4;
    // One parm line fixes one side and the other is whatever divides the total: parm u 0 1 gives 4
    // columns, and 28 points then give 7 rows.
    if (columns == 0 && rows > 0 && total % rows == 0) columns = total / rows;
    if (rows == 0 && columns > 0 && total % columns == 0) rows = total / columns;
    // The division check keeps columns x rows within int32; 0 in the message stands for a side
    // that could not be found.
    if (columns == 0 || rows == 0 || columns * rows != total || columns > INT32_MAX / rows)
        return refuse(r.error, r.surface_line,
                      "surf has %lld control points; its parm u and parm v lines give %lld x %lld",
                      (long long)total, (long long)columns, (long long)rows);
    const bool bezier = r.surface.bezier != 0;
    // Bezier sides must be 3k + 1 points; a B-spline side taken from the total, rather than from
    // knots, may still fall below 4.
    if ((bezier && ((columns - 1) % 3 != 0 || (rows - 1) % 3 != 0 || columns < 4 || rows < 4)) ||
        (!bezier && (columns < 4 || rows < 4)))
        return refuse(r.error, r.surface_line, "surf of %lld x %lld control points is no bicubic mesh",
                      (long long)columns, (long long)rows);
    r.surface.columns = (int32_t)columns;
    r.surface.rows = (int32_t)rows;
    r.surface.first = r.file->mesh_points.size();
    for (int64_t k = 0; k < total; ++k) {
        const int64_t index = r.indices[k];
        // A pending number takes its slot now with a placeholder 0, to be replaced after the last
        // v line; -6 is recorded as vertex 5 for this slot.
        if (index < 0) r.pending.push_back({r.file->mesh_points.size(), -index - 1, r.index_lines[k]});
        r.file->mesh_points.push_back(index < 0 ? 0 : (int32_t)index);
    }
    r.file->meshes.push_back(r.surface);
    r.in_surface = false;
    (void)s;
    return 1;
}

// Inside a curv or curv2 block every statement up to the next end is passed over, v lines
// included.
int read_statement(ObjReader& r, const Statement& s) {
    const TextWord& keyword = s.words[0];
    if (r.in_curve) {
        if (word_is(keyword, "end")) r.in_curve = false;
        return 1;
    }
    if (word_is(keyword, "v")) return read_vertex(r, s);
    if (word_is(keyword, "cstype")) return read_cstype(r, s);
    if (word_is(keyword, "deg")) return read_degree(r, s);
    if (word_is(keyword, "surf")) return start_surface(r, s);
    if (word_is(keyword, "f")) {
        ++r.file->face_lines;
        return 1;
    }
    if (word_is(keyword, "curv") || word_is(keyword, "curv2")) {
        // A curve may not open inside a surf; outside one, its block is skipped up to its end.
        if (r.in_surface)
            return refuse(r.error, s.line, "curve before the end of the surf on line %d", (int)r.surface_line);
        r.in_curve = true;
        return 1;
    }
    // A parm or end outside any surf is passed over as well.
    if (!r.in_surface) return 1;  // anything else outside a surface draws nothing
    if (word_is(keyword, "parm")) return read_parameters(r, s);
    if (word_is(keyword, "end")) return end_surface(r, s);
    return 1;  // trim, hole, scrv, sp and the like: the whole surface is drawn
}

}  // namespace

// Comment lines and empty statements are skipped; the first refused statement stops reading,
// leaving in file whatever was added before it.
int read_obj_file(ImportedFile* file, SurfaceLoadError* error, const char* text, size_t size) {
    ObjReader r;
    r.file = file;
    r.error = error;
    r.text = text;
    TextCursor cursor = text_cursor(text, size);
    Statement statement;
    while (next_statement(&statement, cursor)) {
        // Only a first word that begins with '#' marks a comment; a '#' later on the line is read
        // as part of a word.
        if (statement.words.empty() || *statement.words[0].begin == '#') continue;
        if (!read_statement(r, statement)) return 0;
    }
    // An open surf at the end of the text is reported at the cursor's last line.
    if (r.in_surface)
        return refuse(error, cursor.line, "the file ends inside the surf on line %d (no end)",
                      (int)r.surface_line);
    // Positive numbers are checked against the final vertex count: in a file of 10 v lines, vertex
    // 12 is refused and vertex 10 becomes index 9.
    const int64_t vertex_count = (int64_t)file->points.size();
    for (const PendingIndex& p : r.pending) {
        if (p.index > vertex_count)
            return refuse(error, p.line, "vertex %lld out of range: the file has %lld v lines",
                          (long long)p.index, (long long)vertex_count);
        file->mesh_points[p.slot] = (int32_t)(p.index - 1);
    }
    if (file->meshes.empty())
        return refuse(error, 0, "no free-form surface (cstype, deg 3 3, surf ... end) in the file");
    return 1;
}

// Entry points of the pixel pipeline and its workers.
//
// With one thread every primitive is drawn at once on the caller's thread.
// With N, primitives and clears are queued in batches: each vertex copied
// once into the batch's pool however many triangles share it, commands that
// name vertices by index and the tiles they reach, and a snapshot of the
// resolved state whenever it changed. The calling thread only appends: a
// triangle that certainly draws nothing is dropped by a cheap bound first
// (triangle_bounds.h), and the binning itself is shared by the threads. A
// submitted batch is cut into slices of about equal work; a binning task
// threads one slice's commands into per-tile lists of its own, and once all
// slices are binned a tile reads the slices' lists one after another, so it
// sees its commands in call order. A drawing task is one tile of one batch; a
// tile's tasks run in submission order, one at a time, while different tiles
// run in parallel; a batch not binned yet holds back every later batch's
// tiles. Tiles rather than whole bands of rows, because primitives
// come in screen order: a run of batches often covers one band only, and
// columns give its work to more than one thread. N - 1 workers
// take tasks, and so does the calling thread whenever it would otherwise wait
// (all batches in flight, or raster_flush): N threads draw, never more are
// busy. Each pixel thus sees the same primitives and clears in the same order
// whatever the thread count. A clear is queued like a primitive, so the next
// frame's clear and primitives do not wait for the last one's tail.
//
// When the target carries tile words (pipeline.h), the calling thread keeps
// them in call order: a clear marks its tiles filled and goes only to the
// tiles that did not hold its values already; a batch forgets the tiles its
// primitives reach when it ends, before any clear or the front end can read
// the words (with one thread a call forgets the clip window's at once). A
// batch holds primitives of one target's words, and a clear ends the batch
// before it. Workers never read the words; a tile's clear, when queued,
// still runs in order with its primitives. Where asserts are on, a clear
// checks every tile it skips.
#include <algorithm>
#include <atomic>
#include <cassert>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __EMSCRIPTEN_PTHREADS__
#include <emscripten/threading.h>
#endif

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/primitives.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/core/shade_state_build.h"
#include "platform/rast/core/triangle_bounds.h"

namespace rast {
namespace {

enum : int32_t {
    BATCH_COMMANDS = 2048,
    BATCH_VERTICES = 3 * BATCH_COMMANDS,  // commands bound a batch, even of lone triangles
    BATCH_CLEARS = 8,
    BATCH_ENTRIES = 4 * BATCH_COMMANDS,  // (tile, command) pairs; at least MAX_TILES, for a clear
    BATCH_STATES = 128,
    BATCH_SETUPS = 512,  // triangles reaching more than one tile; more are set up by each tile
    BATCH_SLOTS = 16,
    FIRST_BATCH_COMMANDS = 256,  // a batch after a flush is submitted at this many
    MAX_SLICES = 4,        // binning tasks a batch is cut into, at most
    SLICE_ENTRIES = 512,   // and at least this many (tile, command) pairs each
    MAX_TILES = (MAX_TARGET_SIDE >> TILE_ROW_SHIFT) * TILE_COLUMNS,
    MAX_THREADS = RASTER_MAX_THREADS,
    DEFAULT_MAX_THREADS = RASTER_DEFAULT_MAX_THREADS,
};

enum : int32_t { COMMAND_TRIANGLE = 0, COMMAND_LINE = 1, COMMAND_CLEAR = 2 };
struct Clear {
    Target target;
    uint16_t color, depth;
    int32_t tile_count;  // its tiles are the batch's clear_tiles from its command's entry on
};
constexpr uint16_t NO_SETUP = 0xffff;
// Every primitive becomes one, so it stays small.
struct Command {
    uint16_t state;  // index into the batch's states; not used by a clear
    uint16_t v[3];   // indices into the batch's vertices; a clear's v[0] indexes its clears
    uint16_t setup;  // a triangle's shared set-up, or NO_SETUP
    uint16_t entry;  // its first (tile, command) pair; one per tile it reaches
    uint8_t kind;
    uint8_t r0, r1, c0, c1;  // a primitive's tiles: rows r0..r1, columns c0..c1
};
static_assert(BATCH_STATES <= 65536 && BATCH_VERTICES <= 65536 && BATCH_COMMANDS <= 65536 &&
              BATCH_ENTRIES <= 65536 && BATCH_SETUPS < NO_SETUP);
static_assert((MAX_TARGET_SIDE >> TILE_ROW_SHIFT) <= 256 && TILE_COLUMNS <= 256, "tile rows and columns fit a byte");
static_assert(BATCH_ENTRIES >= MAX_TILES, "a batch holds a clear of the largest target");

void clear_region(const Clear& c, Region r) {
    const int32_t y0 = std::max(r.y0, 0), y1 = std::min(r.y1, c.target.height);
    const int32_t x0 = std::max(r.x0, 0), x1 = std::min(r.x1, c.target.width);
    if (y0 >= y1 || x0 >= x1) return;
    // One row filled, the others copied from it: as fast as a fill in an
    // optimised build, and one bounds check per row in a sanitized one.
    const size_t width = size_t(c.target.width), count = size_t(x1 - x0);
    auto fill = [&](uint16_t* plane, uint16_t value) {
        uint16_t* first = plane + size_t(y0) * width + size_t(x0);
        std::fill_n(first, count, value);
        for (int32_t y = y0 + 1; y < y1; ++y) std::memcpy(first + size_t(y - y0) * width, first, count * 2);
    };
    fill(c.target.color, c.color);
    fill(c.target.depth, c.depth);
}

enum : uint8_t { TASK_NONE = 0, TASK_PENDING = 1, TASK_RUNNING = 2 };

// The tiles a command may reach: rows r0..r1 and columns c0..c1 of them.
struct TileSpan {
    int32_t r0, r1, c0, c1;
    int32_t count() const { return (r1 - r0 + 1) * (c1 - c0 + 1); }
    bool empty() const { return r0 > r1; }
};
constexpr TileSpan NO_TILES{1 << 30, -1, 1 << 30, -1};

void widen(TileSpan& to, const TileSpan& by) {
    to.r0 = std::min(to.r0, by.r0);
    to.r1 = std::max(to.r1, by.r1);
    to.c0 = std::min(to.c0, by.c0);
    to.c1 = std::max(to.c1, by.c1);
}

// Every field of a primitive's command but its vertices.
inline void set_command(Command& cmd, int32_t kind, uint16_t state, uint16_t setup, int32_t entry,
                        const TileSpan& tiles) {
    cmd.state = state;
    cmd.setup = setup;
    cmd.entry = uint16_t(entry);
    cmd.kind = uint8_t(kind);
    cmd.r0 = uint8_t(tiles.r0);
    cmd.r1 = uint8_t(tiles.r1);
    cmd.c0 = uint8_t(tiles.c0);
    cmd.c1 = uint8_t(tiles.c1);
}

// The tiles holding pixels of a triangle's bounds (within the target).
TileSpan tiles_of_pixels(const PixelBounds& p) {
    return TileSpan{p.y0 >> TILE_ROW_SHIFT, (p.y1 - 1) >> TILE_ROW_SHIFT,
                    std::min(p.x0 >> TILE_COLUMN_SHIFT, int32_t(TILE_COLUMNS) - 1),
                    std::min((p.x1 - 1) >> TILE_COLUMN_SHIFT, int32_t(TILE_COLUMNS) - 1)};
}

// Pixels whose centres a primitive from (x_min, y_min) to (x_max, y_max)
// covers lie between floor(min) and floor(max) on each axis; held to the
// window from (left, top) to (right, bottom), inclusive. False for NaN,
// which draws nothing.
bool tiles_of(TileSpan& out, float x_min, float x_max, float y_min, float y_max, float left, float right, float top,
              float bottom) {
    if (!(y_min <= y_max && x_min <= x_max)) return false;
    // Clamped to the window, so never negative: truncation floors.
    out.r0 = int32_t(std::clamp(y_min, top, bottom)) >> TILE_ROW_SHIFT;
    out.r1 = int32_t(std::clamp(y_max, top, bottom)) >> TILE_ROW_SHIFT;
    out.c0 = std::min(int32_t(std::clamp(x_min, left, right)) >> TILE_COLUMN_SHIFT, int32_t(TILE_COLUMNS) - 1);
    out.c1 = std::min(int32_t(std::clamp(x_max, left, right)) >> TILE_COLUMN_SHIFT, int32_t(TILE_COLUMNS) - 1);
    return true;
}

// The same for a primitive, held to the state's clip window.
bool clipped_tiles(TileSpan& out, const ShadeState& st, float x_min, float x_max, float y_min, float y_max) {
    return tiles_of(out, x_min, x_max, y_min, y_max, float(st.clip_x0), float(int64_t(st.clip_x1) - 1),
                    float(st.clip_y0), float(int64_t(st.clip_y1) - 1));
}

// Primitives may have written the pixels of these tiles. Most tiles were
// forgotten earlier: a word is written only when it changes (which also
// keeps the loop from becoming a call to memset).
void forget_tiles(uint32_t* color_tiles, uint32_t* depth_tiles, const TileSpan& tiles, bool depth_written) {
    if (!color_tiles || !depth_tiles) return;
    for (int32_t row = tiles.r0; row <= tiles.r1; ++row)
        for (int32_t tile = row * TILE_COLUMNS + tiles.c0; tile <= row * TILE_COLUMNS + tiles.c1; ++tile) {
            if (color_tiles[tile] != 0) color_tiles[tile] = 0;
            if (depth_written && depth_tiles[tile] != 0) depth_tiles[tile] = 0;
        }
}

// The pixels of a tile.
Region tile_region(int32_t tile) {
    const int32_t row = tile / TILE_COLUMNS, column = tile % TILE_COLUMNS;
    return Region{column << TILE_COLUMN_SHIFT, row << TILE_ROW_SHIFT,
                  column == TILE_COLUMNS - 1 ? WHOLE_TARGET.x1 : (column + 1) << TILE_COLUMN_SHIFT,
                  (row + 1) << TILE_ROW_SHIFT};
}

// One binning task's commands, and for each tile those of them that reach
// it: a list threaded through the batch's entries, so nothing is allocated
// once the batches exist.
struct Slice {
    int32_t begin = 0, end = 0;  // commands
    std::vector<int32_t> first_entry = std::vector<int32_t>(MAX_TILES, -1);  // per tile, -1 for none
    std::vector<int32_t> active_tiles = std::vector<int32_t>(MAX_TILES);    // the first active_count
    int32_t active_count = 0;
};
struct Entry {
    int32_t next;  // the tile's next entry in the slice, or -1
    uint16_t command;
};
// Whether every pixel of the tile holds the clear's values.
[[maybe_unused]] bool tile_holds(const Clear& c, int32_t tile) {
    const Region r = tile_region(tile);
    const int32_t x1 = std::min(r.x1, c.target.width), y1 = std::min(r.y1, c.target.height);
    for (int32_t y = r.y0; y < y1; ++y)
        for (int32_t x = r.x0; x < x1; ++x) {
            const size_t at = size_t(y) * size_t(c.target.width) + size_t(x);
            if (c.target.color[at] != c.color || c.target.depth[at] != c.depth) return false;
        }
    return true;
}

// Commands, the state snapshots they use, and their tiles once binned.
struct Batch {
    std::vector<Command> commands = std::vector<Command>(BATCH_COMMANDS);
    std::vector<RVertex> vertices = std::vector<RVertex>(BATCH_VERTICES);
    std::vector<Clear> clears = std::vector<Clear>(BATCH_CLEARS);
    std::vector<ShadeState> states = std::vector<ShadeState>(BATCH_STATES);
    // Set-ups of the triangles that reach more than one tile, made by the
    // first task that draws one (see shared_setup).
    // Left uninitialised: pages are touched only where set-ups are made.
    std::unique_ptr<TriangleSetup[]> setups{new TriangleSetup[BATCH_SETUPS]};
    std::vector<std::atomic<uint8_t>> setup_status = std::vector<std::atomic<uint8_t>>(BATCH_SETUPS);
    std::vector<Entry> entries = std::vector<Entry>(BATCH_ENTRIES);
    std::vector<uint16_t> clear_tiles = std::vector<uint16_t>(BATCH_ENTRIES);  // by entry, for clears
    Slice slices[MAX_SLICES];
    int32_t slice_count = 0;
    int32_t entry_count = 0;
    int32_t command_count = 0;
    int32_t vertex_count = 0;
    int32_t clear_count = 0;
    int32_t state_count = 0;
    int32_t setup_count = 0;
    // The tiles its primitives reach (forgotten in the words when it ends),
    // and those its clears go to.
    TileSpan reach = NO_TILES, clear_reach = NO_TILES;
    uint32_t* color_tiles = nullptr;  // the words of its primitives' target
    uint32_t* depth_tiles = nullptr;
    bool writes_depth = false;
    // Guarded by the mutex once submitted:
    std::vector<int32_t> active_tiles = std::vector<int32_t>(MAX_TILES);  // once binned, the first active_count
    int32_t active_count = 0;
    std::vector<uint8_t> task = std::vector<uint8_t>(MAX_TILES, TASK_NONE);
    int32_t tasks_left = 0;
    uint8_t bin_task[MAX_SLICES] = {};
    int32_t bins_left = 0;
    bool binned = false;
    bool dropped = false;  // binning still running when queued work was dropped
    bool in_flight = false;
};

// Threads slice s's commands into its tile lists, last command first so
// that each list comes out in call order.
void bin_slice(Batch& batch, int32_t s) {
    Slice& slice = batch.slices[s];
    Entry* entries = batch.entries.data();
    int32_t* first = slice.first_entry.data();
    auto link = [&](int32_t tile, int32_t e, uint16_t command) {
        if (first[tile] < 0) slice.active_tiles[slice.active_count++] = tile;
        entries[e] = Entry{first[tile], command};
        first[tile] = e;
    };
    for (int32_t k = slice.end - 1; k >= slice.begin; --k) {
        const Command& c = batch.commands[k];
        int32_t e = c.entry;
        if (c.kind == COMMAND_CLEAR) {
            for (int32_t i = 0, n = batch.clears[c.v[0]].tile_count; i < n; ++i, ++e)
                link(batch.clear_tiles[e], e, uint16_t(k));
            continue;
        }
        if (c.r0 == c.r1 && c.c0 == c.c1) {  // most triangles
            link(c.r0 * TILE_COLUMNS + c.c0, e, uint16_t(k));
            continue;
        }
        for (int32_t row = c.r0; row <= c.r1; ++row)
            for (int32_t column = c.c0; column <= c.c1; ++column) link(row * TILE_COLUMNS + column, e++, uint16_t(k));
    }
}

enum : uint8_t { SETUP_TODO = 0, SETUP_BUSY = 1, SETUP_READY = 2, SETUP_NOTHING = 3 };

// A triangle's set-up for the tiles it reaches, made once by the first task
// that draws it. A task that comes while another thread is still making it
// makes its own copy in local rather than wait. Null when it draws nothing.
const TriangleSetup* shared_setup(Batch& batch, const Command& c, const ShadeState& st, TriangleSetup& local) {
    const RVertex* v = batch.vertices.data();
    std::atomic<uint8_t>& status = batch.setup_status[c.setup];
    uint8_t now = status.load(std::memory_order_acquire);
    if (now == SETUP_TODO && status.compare_exchange_strong(now, SETUP_BUSY, std::memory_order_acquire)) {
        TriangleSetup& t = batch.setups[c.setup];
        const bool draws = set_up_triangle(t, st, v[c.v[0]], v[c.v[1]], v[c.v[2]]);
        status.store(draws ? SETUP_READY : SETUP_NOTHING, std::memory_order_release);
        return draws ? &t : nullptr;
    }
    if (now == SETUP_READY) return &batch.setups[c.setup];
    if (now == SETUP_NOTHING) return nullptr;
    return set_up_triangle(local, st, v[c.v[0]], v[c.v[1]], v[c.v[2]]) ? &local : nullptr;
}

inline __attribute__((always_inline)) void run_command(Batch& batch, const Command& c, Region region) {
    if (c.kind == COMMAND_CLEAR) {
        clear_region(batch.clears[c.v[0]], region);
        return;
    }
    const ShadeState& st = batch.states[c.state];
    const RVertex* v = batch.vertices.data();
    TriangleSetup local;
    if (c.kind == COMMAND_LINE) {
        draw_line(st, v[c.v[0]], v[c.v[1]], region);
    } else if (c.setup == NO_SETUP) {
        if (set_up_triangle(local, st, v[c.v[0]], v[c.v[1]], v[c.v[2]])) draw_triangle(st, local, region);
    } else if (const TriangleSetup* t = shared_setup(batch, c, st, local)) {
        draw_triangle(st, *t, region);
    }
}

// One tile of a binned batch: the slices' lists in slice order. The next
// triangle's vertices are asked for while this one draws: they were written
// on the calling thread's core and are not in this one's cache.
void process(Batch& batch, int32_t tile) {
    const Region region = tile_region(tile);
    const Entry* entries = batch.entries.data();
    const Command* commands = batch.commands.data();
    const RVertex* v = batch.vertices.data();
    for (int32_t s = 0; s < batch.slice_count; ++s)
        for (int32_t e = batch.slices[s].first_entry[tile]; e >= 0;) {
            const int32_t next = entries[e].next;
            if (next >= 0 && commands[entries[next].command].kind == COMMAND_TRIANGLE) {
                const Command& c = commands[entries[next].command];
                __builtin_prefetch(&v[c.v[0]]);
                __builtin_prefetch(&v[c.v[1]]);
                __builtin_prefetch(&v[c.v[2]]);
            }
            run_command(batch, commands[entries[e].command], region);
            e = next;
        }
}

// A batch whose every command reaches this one tile, without binning.
void process_alone(Batch& batch, int32_t tile) {
    const Region region = tile_region(tile);
    for (int32_t k = 0; k < batch.command_count; ++k) run_command(batch, batch.commands[k], region);
}

class Dispatcher {
public:
    // At exit the buffers queued work would draw into may be gone already
    // (the library's device is destroyed first): queued work is dropped,
    // only tasks already running finish.
    ~Dispatcher() {
        drop_queued_work();
        stop_workers();
    }

    void triangles(const PipelineState& state, const Target& target, const RVertex* vertices,
                   int32_t vertex_count, const int32_t* corners, int32_t triangle_count) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span || triangle_count <= 0) return;
        if (thread_count_ <= 1) {
            forget_clip_window(target, st);
            for (int32_t k = 0; k < triangle_count; ++k) {
                const int32_t* t = corners + 3 * k;
                set_up_and_draw_triangle(st, vertices[t[0]], vertices[t[1]], vertices[t[2]], WHOLE_TARGET);
            }
            return;
        }
        // The whole array goes into each batch its triangles reach when it
        // fits; else each triangle brings its own three vertices.
        const bool whole = vertex_count <= BATCH_VERTICES;
        int32_t base = 0;
        uint64_t copied_before = ~uint64_t(0);  // submitted_ when the array was copied
        for (int32_t k = 0; k < triangle_count;) {
            if (filling_ && state_in_batch_ >= 0) {
                k = append_run(st, vertices, vertex_count, corners, k, triangle_count, base, copied_before);
                if (k == triangle_count) break;
            }
            // Triangle k does not fit the batch filling, or none holds the
            // state: make room for it, and the run appends it.
            const int32_t* t = corners + 3 * k;
            PixelBounds pixels;
            if (!triangle_pixel_bounds(pixels, st, vertices[t[0]], vertices[t[1]], vertices[t[2]])) {
                ++k;
                continue;
            }
            make_room(tiles_of_pixels(pixels).count());
            if (filling_) {
                const Batch& b = batches_[fill_slot_];
                const int32_t needed = !whole ? 3 : copied_before == submitted_ ? 0 : vertex_count;
                // After a flush the workers have nothing to do until a batch
                // is submitted: the first one goes as soon as it holds a few.
                if (b.vertex_count + needed > BATCH_VERTICES ||
                    (idle_workers_ && b.command_count >= FIRST_BATCH_COMMANDS))
                    submit();
            }
            take_state();
        }
    }

    // Appends triangles k, k + 1, ... of a call to the filling batch, which
    // already holds the current state, as long as they fit; returns the
    // first one left. The batch's counts and reach stay in registers
    // meanwhile. With a whole array, base and copied_before say where it
    // lies in the batch (copied when its first triangle that draws comes).
    __attribute__((always_inline)) int32_t append_run(const ShadeState& st, const RVertex* vertices,
                                                      int32_t vertex_count, const int32_t* corners, int32_t k,
                                                      int32_t triangle_count, int32_t& base,
                                                      uint64_t& copied_before) {
        Batch& b = batches_[fill_slot_];
        Command* commands = b.commands.data();
        RVertex* pool = b.vertices.data();
        int32_t command_count = b.command_count, entry_count = b.entry_count;
        int32_t vertices_held = b.vertex_count, setup_count = b.setup_count;
        TileSpan reach = b.reach;
        const bool whole = vertex_count <= BATCH_VERTICES;
        bool copied = whole && copied_before == submitted_;
        int32_t first = base;
        const int32_t command_limit = idle_workers_ ? FIRST_BATCH_COMMANDS : BATCH_COMMANDS;
        const uint16_t state = uint16_t(state_in_batch_);
        for (; k < triangle_count; ++k) {
            const int32_t* t = corners + 3 * k;
            const RVertex &v0 = vertices[t[0]], &v1 = vertices[t[1]], &v2 = vertices[t[2]];
            PixelBounds pixels;
            if (!triangle_pixel_bounds(pixels, st, v0, v1, v2)) continue;
            const TileSpan tiles = tiles_of_pixels(pixels);
            const int32_t n = tiles.count();
            const int32_t new_vertices = !whole ? 3 : copied ? 0 : vertex_count;
            if (command_count >= command_limit || entry_count + n > BATCH_ENTRIES ||
                vertices_held + new_vertices > BATCH_VERTICES)
                break;
            Command& cmd = commands[command_count++];
            if (!whole) {
                pool[vertices_held] = v0;
                pool[vertices_held + 1] = v1;
                pool[vertices_held + 2] = v2;
                cmd.v[0] = uint16_t(vertices_held);
                cmd.v[1] = uint16_t(vertices_held + 1);
                cmd.v[2] = uint16_t(vertices_held + 2);
                vertices_held += 3;
            } else {
                if (!copied) {
                    std::copy_n(vertices, vertex_count, pool + vertices_held);
                    first = vertices_held;
                    vertices_held += vertex_count;
                    copied = true;
                }
                cmd.v[0] = uint16_t(first + t[0]);
                cmd.v[1] = uint16_t(first + t[1]);
                cmd.v[2] = uint16_t(first + t[2]);
            }
            set_command(cmd, COMMAND_TRIANGLE, state,
                        n > 1 && setup_count < BATCH_SETUPS ? uint16_t(setup_count++) : NO_SETUP, entry_count, tiles);
            entry_count += n;
            widen(reach, tiles);
        }
        b.command_count = command_count;
        b.entry_count = entry_count;
        b.vertex_count = vertices_held;
        b.setup_count = setup_count;
        b.reach = reach;
        if (whole && copied) {
            base = first;
            copied_before = submitted_;
        }
        return k;
    }

    void line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span) return;
        if (thread_count_ <= 1) {
            forget_clip_window(target, st);
            draw_line(st, a, b, WHOLE_TARGET);
            return;
        }
        TileSpan tiles{};
        if (!clipped_tiles(tiles, st, std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)))
            return;
        make_room(tiles.count());
        const RVertex two[2] = {a, b};
        const int32_t first = room_for(2, two);
        Command& cmd = append_primitive(COMMAND_LINE, tiles);
        cmd.v[0] = uint16_t(first);
        cmd.v[1] = uint16_t(first + 1);
    }

    void clear(const Target& target, uint16_t color, uint16_t depth) {
        start_once();
        if (target.width <= 0 || target.height <= 0) return;
        // The words must know the primitives before: end their batch, which forgets their tiles.
        if (filling_ && !batches_[fill_slot_].reach.empty()) end_batch();
        const Clear c{target, color, depth, 0};
        const float right = float(std::min(target.width, int32_t(MAX_TARGET_SIDE)) - 1);
        const float bottom = float(std::min(target.height, int32_t(MAX_TARGET_SIDE)) - 1);
        TileSpan tiles{};
        tiles_of(tiles, 0.0f, right, 0.0f, bottom, 0.0f, right, 0.0f, bottom);
        forgotten_ = Forgotten{};
        // The tiles that do not hold these values already.
        const bool tiles_known = target.color_tiles && target.depth_tiles;
        const uint32_t color_word = TILE_FILLED | color, depth_word = TILE_FILLED | depth;
        int32_t count = 0, skipped = 0;
        for (int32_t row = tiles.r0; row <= tiles.r1; ++row)
            for (int32_t tile = row * TILE_COLUMNS + tiles.c0; tile <= row * TILE_COLUMNS + tiles.c1; ++tile) {
                if (tiles_known) {
                    if (target.color_tiles[tile] == color_word && target.depth_tiles[tile] == depth_word) {
                        skipped_tiles_[skipped++] = tile;
                        continue;
                    }
                    target.color_tiles[tile] = color_word;
                    target.depth_tiles[tile] = depth_word;
                }
                clear_tiles_[count++] = tile;
            }
#ifndef NDEBUG
        // A plane written behind the pipeline's back without zeroing its
        // words would leave stale pixels here: catch it where asserts are on.
        if (skipped > 0) wait_idle();
        for (int32_t i = 0; i < skipped; ++i) assert(tile_holds(c, skipped_tiles_[i]));
#endif
        if (count == 0) return;
        if (thread_count_ <= 1) {
            if (count == tiles.count()) clear_region(c, WHOLE_TARGET);
            else
                for (int32_t i = 0; i < count; ++i) clear_region(c, tile_region(clear_tiles_[i]));
            return;
        }
        if (batch_full(false, count) || (filling_ && batches_[fill_slot_].clear_count == BATCH_CLEARS))
            submit();
        if (!filling_) begin_batch();
        Batch& b = batches_[fill_slot_];
        Command& cmd = b.commands[b.command_count++];
        cmd.kind = COMMAND_CLEAR;
        cmd.state = 0;
        cmd.setup = NO_SETUP;
        cmd.entry = uint16_t(b.entry_count);
        cmd.v[0] = uint16_t(b.clear_count);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t tile = clear_tiles_[i];
            b.clear_tiles[b.entry_count++] = uint16_t(tile);
            widen(b.clear_reach, TileSpan{tile / TILE_COLUMNS, tile / TILE_COLUMNS, tile % TILE_COLUMNS,
                                          tile % TILE_COLUMNS});
        }
        b.clears[b.clear_count] = c;
        b.clears[b.clear_count++].tile_count = count;
    }

    void flush() {
        wait_idle();
        idle_workers_ = true;
        // Texture memory may change now: check textures again at next use.
        ++epoch_;
        current_valid_ = false;
    }

    void set_threads(int32_t count) {
        start_once();
        count = std::clamp(count, 1, int32_t(MAX_THREADS));
        if (count == thread_count_) return;
        stop_workers();
        start_workers(count);
    }

    int32_t threads() {
        start_once();
        return thread_count_;
    }

    int32_t set_simd(int32_t enable) {
        start_once();
        wait_idle();
        use_avx2_ = enable && cpu_has_avx2();
        current_valid_ = false;
        return use_avx2_;
    }

    void wait_idle() {
        if (thread_count_ <= 1) return;
        end_batch();
        help_until([&] { return in_flight_.empty(); });
    }

private:
    static bool cpu_has_avx2() {
#ifdef RAST_PORTABLE_ONLY
        return false;
#else
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    }

    // Reads the environment once; a value it cannot use is said on
    // standard error and the default kept.
    void start_once() {
        if (started_) return;
        started_ = true;
        const char* simd = std::getenv("RIPLA_RAST_SIMD");
        const bool portable = simd && (std::strcmp(simd, "portable") == 0 || std::strcmp(simd, "0") == 0);
        if (simd && !portable)
            std::fprintf(stderr, "RIPLA_RAST_SIMD: '%s' is neither 'portable' nor '0'; ignored\n", simd);
        use_avx2_ = cpu_has_avx2() && !portable;
        int32_t count = int32_t(std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u),
                                                   DEFAULT_MAX_THREADS));
        if (const char* env = std::getenv("RIPLA_RAST_THREADS")) {
            char* end = nullptr;
            errno = 0;
            const long n = std::strtol(env, &end, 10);
            if (end != env && *end == '\0' && errno == 0 && n >= 1 && n <= MAX_THREADS)
                count = int32_t(n);
            else
                std::fprintf(stderr, "RIPLA_RAST_THREADS: '%s' is not a whole number from 1 to %d; drawing with %d\n",
                             env, int(MAX_THREADS), int(count));
        }
        start_workers(count);
    }

    // Forgets every task not yet started and the batch being filled.
    void drop_queued_work() {
        std::lock_guard lock(mutex_);
        filling_ = false;
        for (size_t i = 0; i < in_flight_.size();) {
            Batch* b = in_flight_[i];
            if (!b->binned) {
                for (int32_t s = 0; s < b->slice_count; ++s) {
                    if (b->bin_task[s] != TASK_PENDING) continue;
                    b->bin_task[s] = TASK_NONE;
                    --b->bins_left;
                }
                b->dropped = true;
                if (b->bins_left == 0) {
                    b->binned = true;
                    b->in_flight = false;
                    in_flight_.erase(in_flight_.begin() + ptrdiff_t(i));
                } else {
                    ++i;
                }
                continue;
            }
            for (int32_t k = 0; k < b->active_count; ++k) {
                uint8_t& task = b->task[b->active_tiles[k]];
                if (task != TASK_PENDING) continue;
                task = TASK_NONE;
                --b->tasks_left;
            }
            if (b->tasks_left == 0) {
                b->in_flight = false;
                in_flight_.erase(in_flight_.begin() + ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }

    static void drain_for_cache();

    const ShadeState& resolve(const PipelineState& state, const Target& target) {
        if (!current_valid_ || state.serial != current_serial_ || target.color != current_target_.color ||
            target.depth != current_target_.depth || target.width != current_target_.width ||
            target.height != current_target_.height) {
            build_shade_state(current_, state, target, epoch_, use_avx2_, &drain_for_cache);
            // In 64 bits: a state of any values may hold the lowest int.
            const float x0 = float(current_.clip_x0), x1 = float(int64_t(current_.clip_x1) - 1);
            const float y0 = float(current_.clip_y0), y1 = float(int64_t(current_.clip_y1) - 1);
            clip_tiles_valid_ = tiles_of(clip_tiles_, x0, x1, y0, y1, x0, x1, y0, y1);
            current_valid_ = true;
            current_serial_ = state.serial;
            current_target_ = target;
            state_in_batch_ = -1;
        }
        return current_;
    }

    // With one thread a call forgets the tiles of the clip window: bounds
    // per triangle or per call cost more than they save. What was forgotten
    // since the last clear is not forgotten again.
    void forget_clip_window(const Target& target, const ShadeState& st) {
        if (!target.color_tiles || !target.depth_tiles || !clip_tiles_valid_) return;
        const TileSpan& tiles = clip_tiles_;
        const Forgotten& f = forgotten_;
        if (f.color_tiles == target.color_tiles && f.depth_tiles == target.depth_tiles &&
            (f.depth || !st.depth_write) && f.tiles.r0 <= tiles.r0 && tiles.r1 <= f.tiles.r1 &&
            f.tiles.c0 <= tiles.c0 && tiles.c1 <= f.tiles.c1)
            return;
        forget_tiles(target.color_tiles, target.depth_tiles, tiles, st.depth_write);
        forgotten_ = Forgotten{target.color_tiles, target.depth_tiles, tiles, st.depth_write != 0};
    }

    // Whether the filling batch cannot take one more command reaching that
    // many tiles (and, with the state, the current state).
    bool batch_full(bool with_state, int32_t tiles) const {
        const Batch& b = batches_[fill_slot_];
        return filling_ && (b.command_count == BATCH_COMMANDS || b.entry_count + tiles > BATCH_ENTRIES ||
                            (with_state && state_in_batch_ < 0 && b.state_count == BATCH_STATES));
    }

    // Submits the filling batch when it cannot take one more primitive
    // reaching that many tiles, or holds primitives of another target's
    // tile words (which only a state new to the batch can bring); before
    // the primitive's vertices are copied into it.
    void make_room(int32_t tiles) {
        if (!filling_) return;
        const Batch& b = batches_[fill_slot_];
        if (batch_full(true, tiles) ||
            (state_in_batch_ < 0 && !b.reach.empty() &&
             (b.color_tiles != current_.target.color_tiles || b.depth_tiles != current_.target.depth_tiles)))
            submit();
    }

    // Copies count (at most BATCH_VERTICES) vertices into the filling batch,
    // beginning a new one when they do not fit, and returns the first's index.
    int32_t room_for(int32_t count, const RVertex* vertices) {
        if (filling_ && batches_[fill_slot_].vertex_count + count > BATCH_VERTICES) submit();
        if (!filling_) begin_batch();
        Batch& b = batches_[fill_slot_];
        const int32_t first = b.vertex_count;
        std::copy_n(vertices, count, b.vertices.data() + first);
        b.vertex_count += count;
        return first;
    }

    // Appends a primitive of the current state reaching these tiles; the
    // caller made room first.
    Command& append_primitive(int32_t kind, const TileSpan& tiles) {
        take_state();
        Batch& b = batches_[fill_slot_];
        Command& cmd = b.commands[b.command_count++];
        set_command(cmd, kind, uint16_t(state_in_batch_), NO_SETUP, b.entry_count, tiles);
        b.entry_count += tiles.count();
        widen(b.reach, tiles);
        return cmd;
    }

    // Puts the current state into the filling batch (beginning one) unless
    // it holds it already.
    void take_state() {
        if (!filling_) begin_batch();
        if (state_in_batch_ >= 0) return;
        Batch& b = batches_[fill_slot_];
        state_in_batch_ = b.state_count++;
        b.states[state_in_batch_] = current_;
        b.color_tiles = current_.target.color_tiles;
        b.depth_tiles = current_.target.depth_tiles;
        b.writes_depth |= current_.depth_write != 0;
    }

    void begin_batch() {
        fill_slot_ = int32_t(submitted_ % BATCH_SLOTS);
        Batch& b = batches_[fill_slot_];
        help_until([&] { return !b.in_flight; });
        for (Slice& slice : b.slices) {
            for (int32_t i = 0; i < slice.active_count; ++i) slice.first_entry[slice.active_tiles[i]] = -1;
            slice.active_count = 0;
        }
        b.slice_count = 0;
        b.active_count = 0;
        b.entry_count = 0;
        b.command_count = 0;
        b.vertex_count = 0;
        b.clear_count = 0;
        b.state_count = 0;
        b.reach = b.clear_reach = NO_TILES;
        b.color_tiles = b.depth_tiles = nullptr;
        b.writes_depth = false;
        // help_until saw the batch's last task end under the mutex: plain stores will do.
        for (int32_t i = 0; i < b.setup_count; ++i) b.setup_status[i].store(SETUP_TODO, std::memory_order_relaxed);
        b.setup_count = 0;
        state_in_batch_ = -1;
        filling_ = true;
    }

    // Ends the filling batch, if any: drawn at once or submitted.
    void end_batch() {
        if (filling_ && batches_[fill_slot_].command_count > 0 && !draw_alone()) submit();
    }

    // The tile words forget what the batch's primitives may have drawn.
    static void forget_reach(const Batch& b) {
        if (!b.reach.empty()) forget_tiles(b.color_tiles, b.depth_tiles, b.reach, b.writes_depth);
    }

    // A batch that reaches one tile has nothing to share out: with nothing
    // in flight the calling thread draws it at once, neither binning it nor
    // waking a worker (a frame that draws little, its clear gone to the
    // tiles it drew last).
    bool draw_alone() {
        Batch& b = batches_[fill_slot_];
        TileSpan all = b.reach;
        widen(all, b.clear_reach);
        if (all.r0 != all.r1 || all.c0 != all.c1) return false;
        {
            std::lock_guard lock(mutex_);
            if (!in_flight_.empty()) return false;
            ++submitted_;
        }
        forget_reach(b);
        process_alone(b, all.r0 * TILE_COLUMNS + all.c0);
        filling_ = false;
        state_in_batch_ = -1;
        return true;
    }

    // Cuts the batch into slices of about equal (tile, command) pairs, as
    // many as there are threads to bin them.
    void plan_slices(Batch& b) const {
        const int32_t n = b.command_count, entries = b.entry_count;
        const int32_t count = std::clamp(entries / int32_t(SLICE_ENTRIES), 1, std::min(thread_count_, int32_t(MAX_SLICES)));
        const Command* commands = b.commands.data();
        int32_t begin = 0;
        for (int32_t s = 0; s < count; ++s) {
            const int64_t limit = int64_t(s + 1) * entries / count;
            const int32_t end = s + 1 == count ? n
                                               : int32_t(std::partition_point(commands + begin, commands + n,
                                                                              [&](const Command& c) {
                                                                                  return int64_t(c.entry) < limit;
                                                                              }) -
                                                         commands);
            b.slices[s].begin = begin;
            b.slices[s].end = end;
            begin = end;
        }
        b.slice_count = count;
    }

    void submit() {
        idle_workers_ = false;
        Batch& b = batches_[fill_slot_];
        forget_reach(b);
        plan_slices(b);
        {
            std::lock_guard lock(mutex_);
            if (b.command_count > 0) {
                b.binned = false;
                b.dropped = false;
                b.bins_left = b.slice_count;
                for (int32_t s = 0; s < b.slice_count; ++s) b.bin_task[s] = TASK_PENDING;
                b.in_flight = true;
                in_flight_.push_back(&b);
            }
            ++submitted_;
        }
        filling_ = false;
        state_in_batch_ = -1;
        cv_.notify_all();
    }

    // The oldest pending task: a slice to bin, or a tile with nothing older
    // still to do. A job is a tile, or -1 - s for binning slice s. Until a
    // batch is binned its tiles are not known, so no later tile may start.
    bool next_task(Batch*& batch, int32_t& job) {
        std::bitset<MAX_TILES> blocked;
        bool all_blocked = false;
        for (Batch* b : in_flight_) {
            if (!b->binned) {
                for (int32_t s = 0; s < b->slice_count; ++s)
                    if (b->bin_task[s] == TASK_PENDING) {
                        batch = b;
                        job = -1 - s;
                        return true;
                    }
                all_blocked = true;
                continue;
            }
            if (all_blocked) continue;
            for (int32_t i = 0; i < b->active_count; ++i) {
                const int32_t k = b->active_tiles[i];
                if (b->task[k] == TASK_NONE || blocked[k]) continue;
                blocked[k] = true;
                if (b->task[k] == TASK_PENDING) {
                    batch = b;
                    job = k;
                    return true;
                }
            }
        }
        return false;
    }

    // The calling thread is one of the count.
    void start_workers(int32_t count) {
        thread_count_ = count;
        if (count <= 1) return;
        quit_ = false;
        workers_in_loop_ = count - 1;  // before they start: a stop may come first
        for (int32_t i = 1; i < count; ++i) threads_.emplace_back([this] { work(); });
    }

    void stop_workers() {
        wait_idle();
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
#ifdef __EMSCRIPTEN_PTHREADS__
        // Joining would sleep on the browser's main thread: wait as above
        // until every worker has left its loop; they then touch nothing of ours.
        if (emscripten_is_main_browser_thread()) {
            std::unique_lock lock(mutex_);
            while (workers_in_loop_ > 0) wait_for_workers(lock);
            for (std::thread& t : threads_) t.detach();
            threads_.clear();
        }
#endif
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        thread_count_ = 1;
    }

    // Runs one task with the mutex held on entry and on return.
    void run_task(std::unique_lock<std::mutex>& lock, Batch* batch, int32_t job) {
        if (job < 0) {
            const int32_t s = -1 - job;
            batch->bin_task[s] = TASK_RUNNING;
            lock.unlock();
            bin_slice(*batch, s);
            lock.lock();
            batch->bin_task[s] = TASK_NONE;
            if (--batch->bins_left == 0) finish_binning(*batch);
        } else {
            batch->task[job] = TASK_RUNNING;
            lock.unlock();
            process(*batch, job);
            lock.lock();
            batch->task[job] = TASK_NONE;
            if (--batch->tasks_left == 0) retire(*batch);
        }
        // A finished task may make a batch's tiles known, unblock the same
        // tile of a later batch, or free the batch the caller waits for.
        worker_changes_.fetch_add(1, std::memory_order_release);
        cv_.notify_all();
    }

    // With the mutex held, once every slice is binned: the tiles the slices
    // reach become the batch's tasks.
    void finish_binning(Batch& b) {
        b.binned = true;
        b.active_count = 0;
        if (!b.dropped)
            for (int32_t s = 0; s < b.slice_count; ++s) {
                const Slice& slice = b.slices[s];
                for (int32_t i = 0; i < slice.active_count; ++i) {
                    const int32_t tile = slice.active_tiles[i];
                    if (b.task[tile] != TASK_NONE) continue;
                    b.task[tile] = TASK_PENDING;
                    b.active_tiles[b.active_count++] = tile;
                }
            }
        b.tasks_left = b.active_count;
        if (b.tasks_left == 0) retire(b);
    }

    void retire(Batch& b) {
        b.in_flight = false;
        in_flight_.erase(std::find(in_flight_.begin(), in_flight_.end(), &b));
    }

    // The calling thread draws while it waits.
    template <class Done>
    void help_until(Done done) {
        std::unique_lock lock(mutex_);
        while (!done()) {
            Batch* batch = nullptr;
            int32_t job = 0;
            if (next_task(batch, job)) run_task(lock, batch, job);
            else wait_for_workers(lock);
        }
    }

    // The browser's main thread may not sleep (the browser would freeze): it
    // watches the workers' count of changes with the lock let go, and runs
    // meanwhile what they asked of it. Elsewhere the caller sleeps until a
    // task ends.
    void wait_for_workers(std::unique_lock<std::mutex>& lock) {
#ifdef __EMSCRIPTEN_PTHREADS__
        if (emscripten_is_main_browser_thread()) {
            const uint32_t seen = worker_changes_.load(std::memory_order_relaxed);
            lock.unlock();
            while (worker_changes_.load(std::memory_order_acquire) == seen)
                emscripten_main_thread_process_queued_calls();
            lock.lock();
            return;
        }
#endif
        cv_.wait(lock);
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Batch* batch = nullptr;
            int32_t job = 0;
            cv_.wait(lock, [&] { return quit_ || next_task(batch, job); });
            if (!batch) break;
            run_task(lock, batch, job);
        }
        --workers_in_loop_;
        worker_changes_.fetch_add(1, std::memory_order_release);
    }

    struct Forgotten {
        const uint32_t* color_tiles = nullptr;
        const uint32_t* depth_tiles = nullptr;
        TileSpan tiles{};
        bool depth = false;
    };
    Forgotten forgotten_;  // with one thread, since the last clear
    TileSpan clip_tiles_{};  // the current state's clip window
    bool clip_tiles_valid_ = false;

    bool started_ = false;
    bool use_avx2_ = false;
    int32_t thread_count_ = 1;  // threads that draw, the caller's included
    uint64_t epoch_ = 1;

    ShadeState current_{};
    bool current_valid_ = false;
    uint64_t current_serial_ = 0;
    Target current_target_{};

    Batch batches_[BATCH_SLOTS];
    bool filling_ = false;
    bool idle_workers_ = false;  // nothing submitted since the last flush
    int32_t fill_slot_ = 0;
    int32_t state_in_batch_ = -1;  // the current state's index in the filling batch

    std::mutex mutex_;
    std::condition_variable cv_;  // a task became ready, or one finished
    std::vector<std::thread> threads_;
    std::vector<Batch*> in_flight_;  // submission order
    std::vector<int32_t> clear_tiles_ = std::vector<int32_t>(MAX_TILES);    // the tiles a clear goes to
    std::vector<int32_t> skipped_tiles_ = std::vector<int32_t>(MAX_TILES);  // and those it skips
    uint64_t submitted_ = 0;
    bool quit_ = false;
    int32_t workers_in_loop_ = 0;  // started and not yet out of work(); under the mutex
    std::atomic<uint32_t> worker_changes_{0};  // tasks finished and workers gone; the browser's wait watches it
};

Dispatcher g_dispatcher;

void Dispatcher::drain_for_cache() { g_dispatcher.wait_idle(); }

}  // namespace

int32_t raster_tile_count(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return ((std::min(height, int32_t(MAX_TARGET_SIDE)) + (1 << TILE_ROW_SHIFT) - 1) >> TILE_ROW_SHIFT) *
           TILE_COLUMNS;
}

void raster_triangle(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b,
                     const RVertex& c) {
    const RVertex v[3] = {a, b, c};
    const int32_t corners[3] = {0, 1, 2};
    g_dispatcher.triangles(state, target, v, 3, corners, 1);
}

void raster_triangles(const PipelineState& state, const Target& target, const RVertex* vertices,
                      int32_t vertex_count, const int32_t* corners, int32_t triangle_count) {
    g_dispatcher.triangles(state, target, vertices, vertex_count, corners, triangle_count);
}

void raster_line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
    g_dispatcher.line(state, target, a, b);
}

void raster_clear(const Target& target, uint16_t color, uint16_t depth) { g_dispatcher.clear(target, color, depth); }

void raster_flush() { g_dispatcher.flush(); }

void raster_set_threads(int32_t count) { g_dispatcher.set_threads(count); }

int32_t raster_set_simd(int32_t enable) { return g_dispatcher.set_simd(enable); }

int32_t raster_threads() { return g_dispatcher.threads(); }

}  // namespace rast

// Entry points of the pixel pipeline and its workers.
//
// With one thread every primitive is drawn at once on the caller's thread.
// With N, primitives and clears are queued in batches: each vertex copied
// once into the batch's pool however many triangles share it, commands that
// name vertices by index, and a snapshot of the resolved state whenever it
// changed; commands are binned by bands of rows. A task is one band of one batch; a band's tasks run in submission
// order, one at a time, while different bands run in parallel. N - 1 workers
// take tasks, and so does the calling thread whenever it would otherwise wait
// (all batches in flight, or raster_flush): N threads draw, never more are
// busy. Each pixel thus sees the same primitives and clears in the same order
// whatever the thread count. A clear is queued like a primitive, so the next
// frame's clear and primitives do not wait for the last one's tail.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rast/core/pipeline.h"
#include "platform/rast/core/primitives.h"
#include "platform/rast/core/raster_control.h"
#include "platform/rast/core/shade_state_build.h"

namespace rast {
namespace {

enum : int32_t {
    BATCH_COMMANDS = 2048,
    BATCH_VERTICES = 3 * BATCH_COMMANDS,  // commands bound a batch, even of lone triangles
    BATCH_CLEARS = 8,
    BATCH_STATES = 128,
    BATCH_SLOTS = 16,
    MAX_BANDS = MAX_TARGET_SIDE >> BAND_SHIFT,
    MAX_THREADS = RASTER_MAX_THREADS,
    DEFAULT_MAX_THREADS = 8,
};

enum : int32_t { COMMAND_TRIANGLE = 0, COMMAND_LINE = 1, COMMAND_CLEAR = 2 };
struct Clear {
    Target target;
    uint16_t color, depth;
};
// Every primitive becomes one, so it stays small.
struct Command {
    uint16_t kind;
    uint16_t state;  // index into the batch's states; not used by a clear
    uint16_t v[3];   // indices into the batch's vertices; a clear's v[0] indexes its clears
};
static_assert(BATCH_STATES <= 65536 && BATCH_VERTICES <= 65536 && BATCH_COMMANDS <= 65536);

void clear_rows(const Clear& c, RowRange rows) {
    const int32_t y0 = std::max(rows.y0, 0), y1 = std::min(rows.y1, c.target.height);
    if (y0 >= y1) return;
    // One row filled, the others copied from it: as fast as a fill in an
    // optimised build, and one bounds check per row in a sanitized one.
    const size_t width = size_t(c.target.width);
    auto fill = [&](uint16_t* plane, uint16_t value) {
        uint16_t* first = plane + size_t(y0) * width;
        std::fill_n(first, width, value);
        for (int32_t y = y0 + 1; y < y1; ++y) std::memcpy(first + size_t(y - y0) * width, first, width * 2);
    };
    fill(c.target.color, c.color);
    fill(c.target.depth, c.depth);
}

enum : uint8_t { TASK_NONE = 0, TASK_PENDING = 1, TASK_RUNNING = 2 };

// Commands, the state snapshots they use, and for each band of rows the
// commands that may reach it.
struct Batch {
    std::vector<Command> commands = std::vector<Command>(BATCH_COMMANDS);
    std::vector<RVertex> vertices = std::vector<RVertex>(BATCH_VERTICES);
    std::vector<Clear> clears = std::vector<Clear>(BATCH_CLEARS);
    std::vector<ShadeState> states = std::vector<ShadeState>(BATCH_STATES);
    std::vector<std::vector<uint16_t>> band_lists = std::vector<std::vector<uint16_t>>(MAX_BANDS);
    std::vector<int32_t> active_bands;  // bands with commands, in first-touch order
    int32_t command_count = 0;
    int32_t vertex_count = 0;
    int32_t clear_count = 0;
    int32_t state_count = 0;
    // Guarded by the mutex once submitted:
    std::vector<uint8_t> task = std::vector<uint8_t>(MAX_BANDS, TASK_NONE);
    int32_t tasks_left = 0;
    bool in_flight = false;
};

void process(const Batch& batch, int32_t band) {
    const RowRange rows{band << BAND_SHIFT, (band + 1) << BAND_SHIFT};
    for (uint16_t index : batch.band_lists[band]) {
        const Command& c = batch.commands[index];
        if (c.kind == COMMAND_CLEAR) {
            clear_rows(batch.clears[c.v[0]], rows);
            continue;
        }
        const ShadeState& st = batch.states[c.state];
        const RVertex* v = batch.vertices.data();
        if (c.kind == COMMAND_TRIANGLE) draw_triangle(st, v[c.v[0]], v[c.v[1]], v[c.v[2]], rows);
        else draw_line(st, v[c.v[0]], v[c.v[1]], rows);
    }
}

class Dispatcher {
public:
    ~Dispatcher() { stop_workers(); }

    void triangles(const PipelineState& state, const Target& target, const RVertex* vertices,
                   int32_t vertex_count, const int32_t* corners, int32_t triangle_count) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span || triangle_count <= 0) return;
        if (thread_count_ <= 1) {
            for (int32_t k = 0; k < triangle_count; ++k) {
                const int32_t* t = corners + 3 * k;
                draw_triangle(st, vertices[t[0]], vertices[t[1]], vertices[t[2]], ALL_ROWS);
            }
            return;
        }
        // The whole array goes into each batch its triangles reach when it
        // fits; else each triangle brings its own three vertices.
        const bool whole = vertex_count <= BATCH_VERTICES;
        int32_t base = 0;
        uint64_t copied_before = ~uint64_t(0);  // submitted_ when the array was copied
        for (int32_t k = 0; k < triangle_count; ++k) {
            const int32_t* t = corners + 3 * k;
            const RVertex &a = vertices[t[0]], &b = vertices[t[1]], &c = vertices[t[2]];
            if (batch_full(true)) submit();
            if (whole && (!filling_ || copied_before != submitted_)) {
                base = room_for(vertex_count, vertices);
                copied_before = submitted_;
            }
            uint16_t at[3];
            if (whole) {
                for (int32_t i = 0; i < 3; ++i) at[i] = uint16_t(base + t[i]);
            } else {
                const RVertex three[3] = {a, b, c};
                const int32_t first = room_for(3, three);
                for (int32_t i = 0; i < 3; ++i) at[i] = uint16_t(first + i);
            }
            Command& cmd = append(COMMAND_TRIANGLE, std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), true);
            std::memcpy(cmd.v, at, sizeof at);
        }
    }

    void line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span) return;
        if (thread_count_ <= 1) {
            draw_line(st, a, b, ALL_ROWS);
            return;
        }
        if (batch_full(true)) submit();
        const RVertex two[2] = {a, b};
        const int32_t first = room_for(2, two);
        Command& cmd = append(COMMAND_LINE, std::min(a.y, b.y), std::max(a.y, b.y), true);
        cmd.v[0] = uint16_t(first);
        cmd.v[1] = uint16_t(first + 1);
    }

    void clear(const Target& target, uint16_t color, uint16_t depth) {
        start_once();
        if (target.width <= 0 || target.height <= 0) return;
        const Clear c{target, color, depth};
        if (thread_count_ <= 1) {
            clear_rows(c, ALL_ROWS);
            return;
        }
        if (filling_ && batches_[fill_slot_].clear_count == BATCH_CLEARS) submit();
        const float last = float(std::min(target.height, int32_t(MAX_TARGET_SIDE)) - 1);
        Command& cmd = append(COMMAND_CLEAR, 0.0f, last, false);
        Batch& b = batches_[fill_slot_];
        cmd.v[0] = uint16_t(b.clear_count);
        b.clears[b.clear_count++] = c;
    }

    void flush() {
        wait_idle();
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
        if (filling_ && batches_[fill_slot_].command_count > 0) submit();
        help_until([&] { return in_flight_.empty(); });
    }

private:
    static bool cpu_has_avx2() {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }

    void start_once() {
        if (started_) return;
        started_ = true;
        const char* simd = std::getenv("RIPLA_RAST_SIMD");
        use_avx2_ = cpu_has_avx2() && !(simd && (std::strcmp(simd, "portable") == 0 || std::strcmp(simd, "0") == 0));
        int32_t count = int32_t(std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u),
                                                   DEFAULT_MAX_THREADS));
        if (const char* env = std::getenv("RIPLA_RAST_THREADS")) {
            char* end = nullptr;
            const long n = std::strtol(env, &end, 10);
            if (end != env && *end == '\0' && n >= 1) count = int32_t(std::min<long>(n, MAX_THREADS));
        }
        start_workers(count);
    }

    static void drain_for_cache();

    const ShadeState& resolve(const PipelineState& state, const Target& target) {
        if (!current_valid_ || state.serial != current_serial_ || target.color != current_target_.color ||
            target.depth != current_target_.depth || target.width != current_target_.width ||
            target.height != current_target_.height) {
            build_shade_state(current_, state, target, epoch_, use_avx2_, &drain_for_cache);
            current_valid_ = true;
            current_serial_ = state.serial;
            current_target_ = target;
            state_in_batch_ = -1;
        }
        return current_;
    }

    // Whether the filling batch cannot take one more command (and, with the
    // state, the current state).
    bool batch_full(bool with_state) const {
        const Batch& b = batches_[fill_slot_];
        return filling_ && (b.command_count == BATCH_COMMANDS ||
                            (with_state && state_in_batch_ < 0 && b.state_count == BATCH_STATES));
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

    // Bins by the rows the command may touch: rows whose centres a primitive
    // covers lie between floor(y_min) and floor(y_max). A primitive is also
    // held to the state's clip rows and takes the current state along. A
    // primitive's vertices are already in the filling batch, so the caller
    // made sure the batch has room for the command before copying them.
    Command& append(int32_t kind, float y_min, float y_max, bool with_state) {
        if (!filling_) begin_batch();
        if (batch_full(with_state)) {
            submit();
            begin_batch();
        }
        Batch* b = &batches_[fill_slot_];
        if (with_state && state_in_batch_ < 0) {
            state_in_batch_ = b->state_count++;
            b->states[state_in_batch_] = current_;
        }
        const uint16_t index = uint16_t(b->command_count++);
        Command& cmd = b->commands[index];
        cmd.kind = kind;
        cmd.state = with_state ? state_in_batch_ : 0;
        const float top = with_state ? float(current_.clip_y0) : y_min;
        const float bottom = with_state ? float(current_.clip_y1 - 1) : y_max;
        if (y_min <= y_max) {  // false for NaN, which draws nothing
            // Clamped to the clip rows, so never negative: truncation floors.
            const int32_t b0 = int32_t(std::clamp(y_min, top, bottom)) >> BAND_SHIFT;
            const int32_t b1 = int32_t(std::clamp(y_max, top, bottom)) >> BAND_SHIFT;
            for (int32_t band = b0; band <= b1; ++band) {
                std::vector<uint16_t>& list = b->band_lists[band];
                if (list.empty()) b->active_bands.push_back(band);
                list.push_back(index);
            }
        }
        return cmd;
    }

    void begin_batch() {
        fill_slot_ = int32_t(submitted_ % BATCH_SLOTS);
        Batch& b = batches_[fill_slot_];
        help_until([&] { return !b.in_flight; });
        for (int32_t band : b.active_bands) b.band_lists[band].clear();
        b.active_bands.clear();
        b.command_count = 0;
        b.vertex_count = 0;
        b.clear_count = 0;
        b.state_count = 0;
        state_in_batch_ = -1;
        filling_ = true;
    }

    void submit() {
        Batch& b = batches_[fill_slot_];
        {
            std::lock_guard lock(mutex_);
            for (int32_t band : b.active_bands) b.task[band] = TASK_PENDING;
            b.tasks_left = int32_t(b.active_bands.size());
            if (b.tasks_left > 0) {
                b.in_flight = true;
                in_flight_.push_back(&b);
            }
            ++submitted_;
        }
        filling_ = false;
        state_in_batch_ = -1;
        cv_.notify_all();
    }

    // The oldest pending task whose band has nothing older still to do.
    bool next_task(Batch*& batch, int32_t& band) {
        std::bitset<MAX_BANDS> blocked;
        for (Batch* b : in_flight_) {
            for (int32_t k : b->active_bands) {
                if (b->task[k] == TASK_NONE || blocked[k]) continue;
                blocked[k] = true;
                if (b->task[k] == TASK_PENDING) {
                    batch = b;
                    band = k;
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
        for (int32_t i = 1; i < count; ++i) threads_.emplace_back([this] { work(); });
    }

    void stop_workers() {
        wait_idle();
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        cv_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        thread_count_ = 1;
    }

    // Runs one task with the mutex held on entry and on return.
    void run_task(std::unique_lock<std::mutex>& lock, Batch* batch, int32_t band) {
        batch->task[band] = TASK_RUNNING;
        lock.unlock();
        process(*batch, band);
        lock.lock();
        batch->task[band] = TASK_NONE;
        if (--batch->tasks_left == 0) {
            batch->in_flight = false;
            in_flight_.erase(std::find(in_flight_.begin(), in_flight_.end(), batch));
        }
        // A finished band may unblock the same band of a later batch, or free
        // the batch the caller waits for.
        cv_.notify_all();
    }

    // The calling thread draws while it waits.
    template <class Done>
    void help_until(Done done) {
        std::unique_lock lock(mutex_);
        while (!done()) {
            Batch* batch = nullptr;
            int32_t band = 0;
            if (next_task(batch, band)) run_task(lock, batch, band);
            else cv_.wait(lock);
        }
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Batch* batch = nullptr;
            int32_t band = 0;
            cv_.wait(lock, [&] { return quit_ || next_task(batch, band); });
            if (!batch) return;
            run_task(lock, batch, band);
        }
    }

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
    int32_t fill_slot_ = 0;
    int32_t state_in_batch_ = -1;  // the current state's index in the filling batch

    std::mutex mutex_;
    std::condition_variable cv_;  // a task became ready, or one finished
    std::vector<std::thread> threads_;
    std::vector<Batch*> in_flight_;  // submission order
    uint64_t submitted_ = 0;
    bool quit_ = false;
};

Dispatcher g_dispatcher;

void Dispatcher::drain_for_cache() { g_dispatcher.wait_idle(); }

}  // namespace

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

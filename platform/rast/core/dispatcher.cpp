// Entry points of the pixel pipeline and its workers.
//
// With one thread every primitive is drawn at once on the caller's thread.
// With more, primitives are copied into batches together with a snapshot of
// the resolved state whenever it changed, and binned by bands of rows. A task
// is one band of one batch; a band's tasks run in submission order, one at a
// time, while different bands run in parallel on any worker. Each pixel thus
// sees the same primitives in the same order whatever the thread count, and
// a stream of primitives that stays in one area still keeps both workers
// busy as soon as the next batch reaches other bands. The caller only blocks
// when all batches are in flight, or in raster_flush.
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
    BATCH_STATES = 128,
    BATCH_SLOTS = 16,
    MAX_BANDS = MAX_TARGET_SIDE >> BAND_SHIFT,
    MAX_THREADS = RASTER_MAX_THREADS,
    DEFAULT_MAX_THREADS = 8,
};

enum : int32_t { COMMAND_TRIANGLE = 0, COMMAND_LINE = 1 };
struct Command {
    int32_t kind;
    int32_t state;  // index into the batch's states
    RVertex v[3];
};

enum : uint8_t { TASK_NONE = 0, TASK_PENDING = 1, TASK_RUNNING = 2 };

// Commands, the state snapshots they use, and for each band of rows the
// commands that may reach it.
struct Batch {
    std::vector<Command> commands = std::vector<Command>(BATCH_COMMANDS);
    std::vector<ShadeState> states = std::vector<ShadeState>(BATCH_STATES);
    std::vector<std::vector<uint16_t>> band_lists = std::vector<std::vector<uint16_t>>(MAX_BANDS);
    std::vector<int32_t> active_bands;  // bands with commands, in first-touch order
    int32_t command_count = 0;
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
        const ShadeState& st = batch.states[c.state];
        if (c.kind == COMMAND_TRIANGLE) draw_triangle(st, c.v[0], c.v[1], c.v[2], rows);
        else draw_line(st, c.v[0], c.v[1], rows);
    }
}

class Dispatcher {
public:
    ~Dispatcher() { stop_workers(); }

    void triangle(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b,
                  const RVertex& c) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span) return;
        if (worker_count_ <= 1) {
            draw_triangle(st, a, b, c, ALL_ROWS);
            return;
        }
        Command& cmd = append(COMMAND_TRIANGLE, std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}));
        cmd.v[0] = a;
        cmd.v[1] = b;
        cmd.v[2] = c;
    }

    void line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span) return;
        if (worker_count_ <= 1) {
            draw_line(st, a, b, ALL_ROWS);
            return;
        }
        Command& cmd = append(COMMAND_LINE, std::min(a.y, b.y), std::max(a.y, b.y));
        cmd.v[0] = a;
        cmd.v[1] = b;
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
        if (count == worker_count_) return;
        stop_workers();
        start_workers(count);
    }

    int32_t threads() {
        start_once();
        return worker_count_;
    }

    int32_t set_simd(int32_t enable) {
        start_once();
        wait_idle();
        use_avx2_ = enable && cpu_has_avx2();
        current_valid_ = false;
        return use_avx2_;
    }

    void wait_idle() {
        if (worker_count_ <= 1) return;
        if (filling_ && batches_[fill_slot_].command_count > 0) submit();
        std::unique_lock lock(mutex_);
        done_cv_.wait(lock, [&] { return in_flight_.empty(); });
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

    // Bins by the rows the primitive may touch: rows whose centres it covers
    // lie between floor(y_min) and floor(y_max).
    Command& append(int32_t kind, float y_min, float y_max) {
        if (!filling_) begin_batch();
        Batch* b = &batches_[fill_slot_];
        if (b->command_count == BATCH_COMMANDS || (state_in_batch_ < 0 && b->state_count == BATCH_STATES)) {
            submit();
            begin_batch();
            b = &batches_[fill_slot_];
        }
        if (state_in_batch_ < 0) {
            state_in_batch_ = b->state_count++;
            b->states[state_in_batch_] = current_;
        }
        const uint16_t index = uint16_t(b->command_count++);
        Command& cmd = b->commands[index];
        cmd.kind = kind;
        cmd.state = state_in_batch_;
        const ShadeState& st = current_;
        const float top = float(st.clip_y0), bottom = float(st.clip_y1 - 1);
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
        {
            std::unique_lock lock(mutex_);
            done_cv_.wait(lock, [&] { return !b.in_flight; });
        }
        for (int32_t band : b.active_bands) b.band_lists[band].clear();
        b.active_bands.clear();
        b.command_count = 0;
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
        work_cv_.notify_all();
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

    void start_workers(int32_t count) {
        worker_count_ = count;
        if (count <= 1) return;
        quit_ = false;
        for (int32_t i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
    }

    void stop_workers() {
        wait_idle();
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_cv_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        worker_count_ = 1;
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            Batch* batch = nullptr;
            int32_t band = 0;
            work_cv_.wait(lock, [&] { return quit_ || next_task(batch, band); });
            if (!batch) return;
            batch->task[band] = TASK_RUNNING;
            lock.unlock();
            process(*batch, band);
            lock.lock();
            batch->task[band] = TASK_NONE;
            bool freed = false;
            if (--batch->tasks_left == 0) {
                batch->in_flight = false;
                in_flight_.erase(std::find(in_flight_.begin(), in_flight_.end(), batch));
                freed = true;
            }
            // A finished band may unblock the same band of a later batch.
            work_cv_.notify_all();
            if (freed) done_cv_.notify_all();
        }
    }

    bool started_ = false;
    bool use_avx2_ = false;
    int32_t worker_count_ = 1;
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
    std::condition_variable work_cv_, done_cv_;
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
    g_dispatcher.triangle(state, target, a, b, c);
}

void raster_line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
    g_dispatcher.line(state, target, a, b);
}

void raster_flush() { g_dispatcher.flush(); }

void raster_set_threads(int32_t count) { g_dispatcher.set_threads(count); }

int32_t raster_set_simd(int32_t enable) { return g_dispatcher.set_simd(enable); }

int32_t raster_threads() { return g_dispatcher.threads(); }

}  // namespace rast

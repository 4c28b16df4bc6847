// Entry points of the pixel pipeline and its workers.
//
// With one thread every primitive is drawn at once on the caller's thread.
// With more, primitives are copied into batches together with a snapshot of
// the resolved state whenever it changed; each worker draws every primitive of
// a batch, restricted to its own bands of rows, so the image does not depend
// on the thread count. The caller only blocks when all batches are full or on
// raster_flush.
#include <algorithm>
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

// Queues triangles and lines from the calling thread to a pool of worker threads, or draws them at
// once when only one thread is in use. Each call first resolves the pipeline state into a
// ShadeState snapshot, which is rebuilt only when the state serial or the target changes. append
// copies that snapshot into the filling batch once and tags each command with its index. Four
// batches form a ring indexed by the submission count: submit hands a batch to every worker, and
// the last worker to finish wakes the caller, which waits before refilling that slot and in
// wait_idle. Settings are read from the environment on first use.
enum : int32_t {
    BATCH_COMMANDS = 2048,
    BATCH_STATES = 128,
    BATCH_SLOTS = 4,
    MAX_THREADS = 16,
    DEFAULT_MAX_THREADS = 8,
};

enum : int32_t { COMMAND_TRIANGLE = 0, COMMAND_LINE = 1 };
struct Command {
    int32_t kind;
    int32_t state;  // index into the batch's states
    RVertex v[3];
};

struct Batch {
    // Both vectors are sized once and reused; command_count and state_count say how much of each
    // the current fill holds, so a slot is never reallocated between batches.
    std::vector<Command> commands = std::vector<Command>(BATCH_COMMANDS);
    std::vector<ShadeState> states = std::vector<ShadeState>(BATCH_STATES);
    int32_t command_count = 0;
    int32_t state_count = 0;
    // Set to the worker count on submit, and decremented by each worker once it has drawn the
    // batch; the slot may be refilled only at zero.
    int32_t pending = 0;  // workers still drawing it; guarded by the mutex
};

// Several workers run this on the same batch at once; the RowOwner keeps each one to its own rows,
// so their writes do not overlap.
void process(const Batch& batch, RowOwner owner) {
    for (int32_t i = 0; i < batch.command_count; ++i) {
        const Command& c = batch.commands[i];
        const ShadeState& st = batch.states[c.state];
        if (c.kind == COMMAND_TRIANGLE) draw_triangle(st, c.v[0], c.v[1], c.v[2], owner);
        else draw_line(st, c.v[0], c.v[1], owner);
    }
}

class Dispatcher {
public:
    ~Dispatcher() { stop_workers(); }

    void triangle(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b,
                  const RVertex& c) {
        start_once();
        const ShadeState& st = resolve(state, target);
        // A null span means nothing can be drawn under this state, so the primitive is dropped and
        // nothing is queued.
        if (!st.span) return;
        if (worker_count_ <= 1) {
            draw_triangle(st, a, b, c, RowOwner{0, 1});
            return;
        }
        // append may submit the filling batch and start another, but the command it returns always
        // has its state index set.
        Command& cmd = append(COMMAND_TRIANGLE);
        cmd.v[0] = a;
        cmd.v[1] = b;
        cmd.v[2] = c;
    }

    void line(const PipelineState& state, const Target& target, const RVertex& a, const RVertex& b) {
        start_once();
        const ShadeState& st = resolve(state, target);
        if (!st.span) return;
        if (worker_count_ <= 1) {
            draw_line(st, a, b, RowOwner{0, 1});
            return;
        }
        Command& cmd = append(COMMAND_LINE);
        cmd.v[0] = a;
        cmd.v[1] = b;
    }

    void flush() {
        wait_idle();
        // Texture memory may change now: check textures again at next use.
        ++epoch_;
        // Forces the next primitive to rebuild its snapshot with the new epoch, even when the
        // serial and the target are unchanged.
        current_valid_ = false;
    }

    void set_threads(int32_t count) {
        start_once();
        // For example, 0 becomes 1 and 40 becomes 16, and an unchanged count keeps the running
        // workers.
        count = std::clamp(count, 1, int32_t(MAX_THREADS));
        if (count == worker_count_) return;
        // stop_workers drains every queued batch before joining, so resizing the pool loses no
        // primitive.
        stop_workers();
        start_workers(count);
    }

    int32_t threads() {
        start_once();
        return worker_count_;
    }

    int32_t set_simd(int32_t enable) {
        start_once();
        // Queued batches finish under the old setting, and clearing current_valid_ makes the next
        // resolve choose its span routine under the new one.
        wait_idle();
        use_avx2_ = enable && cpu_has_avx2();
        current_valid_ = false;
        return use_avx2_;
    }

    void wait_idle() {
        if (worker_count_ <= 1) return;
        // A partly filled batch is submitted first; otherwise its primitives would be neither
        // drawn nor covered by the wait below.
        if (filling_ && batches_[fill_slot_].command_count > 0) submit();
        std::unique_lock lock(mutex_);
        done_cv_.wait(lock, [&] {
            for (const Batch& b : batches_)
                if (b.pending) return false;
            return true;
        });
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
        // RIPLA_RAST_SIMD set to portable or 0 turns AVX2 off; any other value, or none, leaves
        // the choice to the CPU check.
        use_avx2_ = cpu_has_avx2() && !(simd && (std::strcmp(simd, "portable") == 0 || std::strcmp(simd, "0") == 0));
        // hardware_concurrency may report 0, hence the floor of 1; a 32-core machine gets 8
        // threads and a 4-core one gets 4.
        int32_t count = int32_t(std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u),
                                                   DEFAULT_MAX_THREADS));
        if (const char* env = std::getenv("RIPLA_RAST_THREADS")) {
            char* end = nullptr;
            const long n = std::strtol(env, &end, 10);
            // Only a whole decimal string of at least 1 overrides the default: 12 gives 12 and 40
            // gives 16, while 4x and 0 are ignored.
            if (end != env && *end == '\0' && n >= 1) count = int32_t(std::min<long>(n, MAX_THREADS));
        }
        start_workers(count);
    }

    // A plain static function, so that build_shade_state can take it as a callback that drains the
    // global dispatcher.
    static void drain_for_cache();

    const ShadeState& resolve(const PipelineState& state, const Target& target) {
        // Comparing only the serial and the target fields is what lets runs of primitives share
        // one snapshot.
        if (!current_valid_ || state.serial != current_serial_ || target.color != current_target_.color ||
            target.depth != current_target_.depth || target.width != current_target_.width ||
            target.height != current_target_.height) {
            build_shade_state(current_, state, target, epoch_, use_avx2_, &drain_for_cache);
            current_valid_ = true;
            current_serial_ = state.serial;
            current_target_ = target;
            // The rebuilt snapshot is not in the filling batch yet, so the next append must copy
            // it.
            state_in_batch_ = -1;
        }
        return current_;
    }

    Command& append(int32_t kind) {
        if (!filling_) begin_batch();
        Batch* b = &batches_[fill_slot_];
        // A batch is cut when its commands are full, or when a new snapshot must be stored and its
        // state table is full.
        if (b->command_count == BATCH_COMMANDS || (state_in_batch_ < 0 && b->state_count == BATCH_STATES)) {
            submit();
            begin_batch();
            b = &batches_[fill_slot_];
        }
        if (state_in_batch_ < 0) {
            state_in_batch_ = b->state_count++;
            b->states[state_in_batch_] = current_;
        }
        Command& cmd = b->commands[b->command_count++];
        cmd.kind = kind;
        cmd.state = state_in_batch_;
        return cmd;
    }

    void begin_batch() {
        // Slots are filled in submission order: after 5 submitted batches the next fill uses slot
        // 1 (5 % 4).
        fill_slot_ = int32_t(submitted_ % BATCH_SLOTS);
        Batch& b = batches_[fill_slot_];
        {
            std::unique_lock lock(mutex_);
            // Waits until every worker has finished the batch that last used this slot before its
            // commands and states are overwritten.
            done_cv_.wait(lock, [&] { return b.pending == 0; });
        }
        b.command_count = 0;
        b.state_count = 0;
        state_in_batch_ = -1;
        filling_ = true;
    }

    void submit() {
        {
            std::lock_guard lock(mutex_);
            // Setting pending and raising submitted_ under the mutex publishes the batch contents
            // to the workers, which then read them without the lock.
            batches_[fill_slot_].pending = worker_count_;
            ++submitted_;
        }
        filling_ = false;
        state_in_batch_ = -1;
        work_cv_.notify_all();
    }

    void start_workers(int32_t count) {
        worker_count_ = count;
        if (count <= 1) return;
        quit_ = false;
        const uint64_t first = submitted_;  // no batch is pending now
        // Each worker counts batches from first, so a restarted pool starts at the next
        // submission.
        for (int32_t i = 0; i < count; ++i)
            threads_.emplace_back([this, i, count, first] { work(i, count, first); });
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

    void work(int32_t index, int32_t count, uint64_t next) {
        for (;;) {
            int32_t slot;
            {
                std::unique_lock lock(mutex_);
                // The worker wakes on a newer submission or on quit; even with quit set, it still
                // draws any batch submitted past next before returning.
                work_cv_.wait(lock, [&] { return quit_ || submitted_ > next; });
                if (submitted_ <= next) return;
                slot = int32_t(next % BATCH_SLOTS);
            }
            // The batch is read outside the lock; begin_batch cannot overwrite this slot until
            // pending reaches zero, which needs this worker's decrement below.
            process(batches_[slot], RowOwner{index, count});
            ++next;
            bool last;
            {
                std::lock_guard lock(mutex_);
                last = --batches_[slot].pending == 0;
            }
            // Only the worker that finishes a batch last sends the notification, waking
            // begin_batch or wait_idle.
            if (last) done_cv_.notify_all();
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
    uint64_t submitted_ = 0;
    bool quit_ = false;
};

Dispatcher g_dispatcher;

// May run in the middle of a resolve while a batch is partly filled; wait_idle submits that batch
// and then drains the ring.
void Dispatcher::drain_for_cache() { g_dispatcher.wait_idle(); }

}  // namespace

// Calls must come from one thread at a time, because the dispatcher's fill state and snapshot are
// used without the mutex.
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

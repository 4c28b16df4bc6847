// Eight 32-bit lanes in portable C++ (the compiler's generic vector types,
// lowered to whatever the target has), the same operations and results as
// lanes_avx2.h. Included inside an anonymous namespace.
//
// Generic vectors rather than arrays of eight: one operation stays one
// operation for the optimiser and the sanitizers, which keeps this file
// cheap to compile, instrumented or not.

typedef float VecF __attribute__((vector_size(32)));
typedef int32_t VecI __attribute__((vector_size(32)));
typedef uint32_t VecU __attribute__((vector_size(32)));

struct VF {
    VecF v;
};
struct VI {
    VecI v;
};

#define RAST_LANE __attribute__((always_inline)) inline

RAST_LANE VF vf(float a) { return {VecF{a, a, a, a, a, a, a, a}}; }
RAST_LANE VI vi(int32_t a) { return {VecI{a, a, a, a, a, a, a, a}}; }
RAST_LANE VF lane_index_f() { return {VecF{0, 1, 2, 3, 4, 5, 6, 7}}; }
RAST_LANE VI lane_index_i() { return {VecI{0, 1, 2, 3, 4, 5, 6, 7}}; }

RAST_LANE VF operator+(VF a, VF b) { return {a.v + b.v}; }
RAST_LANE VF operator-(VF a, VF b) { return {a.v - b.v}; }
RAST_LANE VF operator*(VF a, VF b) { return {a.v * b.v}; }
RAST_LANE VF operator/(VF a, VF b) { return {a.v / b.v}; }
// x86 min/max: the second operand unless the comparison holds (so NaN -> b).
RAST_LANE VF fmin(VF a, VF b) { return {a.v < b.v ? a.v : b.v}; }
RAST_LANE VF fmax(VF a, VF b) { return {a.v > b.v ? a.v : b.v}; }
// std::floor without a call per lane: truncate, step down where that went
// up, keep every value of magnitude 2^23 or more (already whole, or NaN) and
// the sign (so -0 stays -0).
RAST_LANE VF ffloor(VF a) {
    const VecF magnitude = reinterpret_cast<VecF>(reinterpret_cast<VecI>(a.v) & INT32_MAX);
    const VecI small = magnitude < 8388608.0f;
    const VecF in_range = small ? a.v : VecF{};  // no conversion out of range
    const VecF t = __builtin_convertvector(__builtin_convertvector(in_range, VecI), VecF);
    const VecF stepped = t - (t > in_range ? VecF{} + 1.0f : VecF{});
    const VecI sign = reinterpret_cast<VecI>(a.v) & INT32_MIN;
    const VecF signed_floor = reinterpret_cast<VecF>(reinterpret_cast<VecI>(stepped) | sign);
    return {small ? signed_floor : a.v};
}
RAST_LANE VI flt(VF a, VF b) { return {a.v < b.v}; }
RAST_LANE VI fle(VF a, VF b) { return {a.v <= b.v}; }
// Truncating conversion; callers clamp first so every lane is in range.
RAST_LANE VI to_int(VF a) { return {__builtin_convertvector(a.v, VecI)}; }
RAST_LANE VF to_float(VI a) { return {__builtin_convertvector(a.v, VecF)}; }
RAST_LANE VI bits_of(VF a) { return {reinterpret_cast<VecI>(a.v)}; }
RAST_LANE VF float_of(VI a) { return {reinterpret_cast<VecF>(a.v)}; }

// Integer arithmetic wraps like the vector unit's (done in unsigned).
RAST_LANE VecU as_u(VI a) { return reinterpret_cast<VecU>(a.v); }
RAST_LANE VI as_i(VecU a) { return {reinterpret_cast<VecI>(a)}; }
RAST_LANE VI operator+(VI a, VI b) { return as_i(as_u(a) + as_u(b)); }
RAST_LANE VI operator-(VI a, VI b) { return as_i(as_u(a) - as_u(b)); }
RAST_LANE VI operator*(VI a, VI b) { return as_i(as_u(a) * as_u(b)); }
RAST_LANE VI operator&(VI a, VI b) { return {a.v & b.v}; }
RAST_LANE VI operator|(VI a, VI b) { return {a.v | b.v}; }
RAST_LANE VI operator^(VI a, VI b) { return {a.v ^ b.v}; }
RAST_LANE VI andnot(VI a, VI b) { return {~a.v & b.v}; }  // ~a & b
template <int N>
RAST_LANE VI shl(VI a) { return as_i(as_u(a) << N); }
template <int N>
RAST_LANE VI shr(VI a) { return as_i(as_u(a) >> N); }
template <int N>
RAST_LANE VI sar(VI a) { return {a.v >> N}; }
// Counts above 31 give 0, as the vector unit's variable shift does.
RAST_LANE VI shlv(VI a, VI n) {
    const VecU count = as_u(n);
    const VecU shifted = as_u(a) << (count & 31u);
    return as_i(count > 31u ? VecU{} : shifted);
}
RAST_LANE VI imin(VI a, VI b) { return {a.v < b.v ? a.v : b.v}; }
RAST_LANE VI imax(VI a, VI b) { return {a.v > b.v ? a.v : b.v}; }
RAST_LANE VI ieq(VI a, VI b) { return {a.v == b.v}; }
RAST_LANE VI igt(VI a, VI b) { return {a.v > b.v}; }
// Lanes of mask all-ones take a, zero take b.
RAST_LANE VI select(VI mask, VI a, VI b) { return {mask.v != 0 ? a.v : b.v}; }
RAST_LANE VF select(VI mask, VF a, VF b) { return {mask.v != 0 ? a.v : b.v}; }
RAST_LANE bool none(VI mask) {
    int32_t any = 0;
    for (int i = 0; i < 8; ++i) any |= mask.v[i];
    return any == 0;
}
RAST_LANE bool all_equal(VI a) {
    for (int i = 1; i < 8; ++i)
        if (a.v[i] != a.v[0]) return false;
    return true;
}
RAST_LANE int32_t first_lane(VI a) { return a.v[0]; }

RAST_LANE VI gather(const int32_t* base, VI index) {
    VI r;
    for (int i = 0; i < 8; ++i) r.v[i] = base[index.v[i]];
    return r;
}
RAST_LANE VF gather(const float* base, VI index) {
    VF r;
    for (int i = 0; i < 8; ++i) r.v[i] = base[index.v[i]];
    return r;
}
RAST_LANE VI gather(const uint32_t* base, VI index) {
    VI r;
    for (int i = 0; i < 8; ++i) r.v[i] = int32_t(base[index.v[i]]);
    return r;
}

// base[index] and base[index + 1] per lane.
RAST_LANE void gather_pair(const uint32_t* base, VI index, VI& first, VI& second) {
    for (int i = 0; i < 8; ++i) {
        first.v[i] = int32_t(base[index.v[i]]);
        second.v[i] = int32_t(base[index.v[i] + 1]);
    }
}

// Eight 16-bit values, widened without sign.
RAST_LANE VI load_u16(const uint16_t* p) {
    VI r;
    for (int i = 0; i < 8; ++i) r.v[i] = p[i];
    return r;
}
// Stores the low 16 bits of each lane (values are 0..0xffff).
RAST_LANE void store_u16(uint16_t* p, VI a) {
    for (int i = 0; i < 8; ++i) p[i] = uint16_t(a.v[i]);
}

#undef RAST_LANE

constexpr bool RAST_FEW_SPANS = true;
#define RAST_STAGE __attribute__((noinline))

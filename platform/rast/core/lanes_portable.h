// Eight 32-bit lanes in portable C++, the same operations and results as
// lanes_avx2.h. Included inside an anonymous namespace.
//
// Each value is two halves of four lanes in the compiler's generic vector
// types, which every SIMD target has at that width (SSE2, NEON,
// WebAssembly's simd128). One operation stays one operation per half for
// the optimiser and the sanitizers; eight-lane generic vectors were lowered
// lane by lane wherever the target's registers are narrower (comparisons
// became a scalar compare per lane).

typedef float F4 __attribute__((vector_size(16)));
typedef int32_t I4 __attribute__((vector_size(16)));
typedef uint32_t U4 __attribute__((vector_size(16)));
typedef uint16_t H8 __attribute__((vector_size(16)));

struct VF {
    F4 lo, hi;
};
struct VI {
    I4 lo, hi;
};

#define RAST_LANE __attribute__((always_inline)) inline

RAST_LANE VF vf(float a) {
    const F4 x = {a, a, a, a};
    return {x, x};
}
RAST_LANE VI vi(int32_t a) {
    const I4 x = {a, a, a, a};
    return {x, x};
}
RAST_LANE VF lane_index_f() { return {F4{0, 1, 2, 3}, F4{4, 5, 6, 7}}; }
RAST_LANE VI lane_index_i() { return {I4{0, 1, 2, 3}, I4{4, 5, 6, 7}}; }

RAST_LANE F4 as_f(I4 a) { return reinterpret_cast<F4>(a); }
RAST_LANE I4 as_i(F4 a) { return reinterpret_cast<I4>(a); }
RAST_LANE U4 as_u(I4 a) { return reinterpret_cast<U4>(a); }
RAST_LANE I4 as_i(U4 a) { return reinterpret_cast<I4>(a); }
// Lanes of m (all ones or zero) from a, the others from b.
RAST_LANE I4 blend_bits(I4 m, I4 a, I4 b) { return (m & a) | (~m & b); }
RAST_LANE F4 blend_bits(I4 m, F4 a, F4 b) { return as_f(blend_bits(m, as_i(a), as_i(b))); }

RAST_LANE VF operator+(VF a, VF b) { return {a.lo + b.lo, a.hi + b.hi}; }
RAST_LANE VF operator-(VF a, VF b) { return {a.lo - b.lo, a.hi - b.hi}; }
RAST_LANE VF operator*(VF a, VF b) { return {a.lo * b.lo, a.hi * b.hi}; }
RAST_LANE VF operator/(VF a, VF b) { return {a.lo / b.lo, a.hi / b.hi}; }
// x86 min/max: the second operand unless the comparison holds (so NaN -> b).
RAST_LANE VF fmin(VF a, VF b) { return {blend_bits(a.lo < b.lo, a.lo, b.lo), blend_bits(a.hi < b.hi, a.hi, b.hi)}; }
RAST_LANE VF fmax(VF a, VF b) { return {blend_bits(a.lo > b.lo, a.lo, b.lo), blend_bits(a.hi > b.hi, a.hi, b.hi)}; }
// std::floor without a call per lane: truncate, step down where that went
// up, keep every value of magnitude 2^23 or more (already whole, or NaN) and
// the sign (so -0 stays -0).
RAST_LANE F4 floor4(F4 a) {
    const I4 bits = as_i(a);
    const I4 small = as_f(bits & INT32_MAX) < 8388608.0f;
    const F4 in_range = as_f(bits & small);  // no conversion out of range
    const F4 t = __builtin_convertvector(__builtin_convertvector(in_range, I4), F4);
    const F4 one = F4{} + 1.0f;
    const F4 stepped = t - as_f(as_i(one) & (t > in_range));
    return blend_bits(small, as_f(as_i(stepped) | (bits & INT32_MIN)), a);
}
RAST_LANE VF ffloor(VF a) { return {floor4(a.lo), floor4(a.hi)}; }
RAST_LANE VI flt(VF a, VF b) { return {a.lo < b.lo, a.hi < b.hi}; }
RAST_LANE VI fle(VF a, VF b) { return {a.lo <= b.lo, a.hi <= b.hi}; }
// Truncating conversion; callers clamp first so every lane is in range.
RAST_LANE VI to_int(VF a) { return {__builtin_convertvector(a.lo, I4), __builtin_convertvector(a.hi, I4)}; }
RAST_LANE VF to_float(VI a) { return {__builtin_convertvector(a.lo, F4), __builtin_convertvector(a.hi, F4)}; }
RAST_LANE VI bits_of(VF a) { return {as_i(a.lo), as_i(a.hi)}; }
RAST_LANE VF float_of(VI a) { return {as_f(a.lo), as_f(a.hi)}; }

// Integer arithmetic wraps like the vector unit's (done in unsigned).
RAST_LANE VI operator+(VI a, VI b) { return {as_i(as_u(a.lo) + as_u(b.lo)), as_i(as_u(a.hi) + as_u(b.hi))}; }
RAST_LANE VI operator-(VI a, VI b) { return {as_i(as_u(a.lo) - as_u(b.lo)), as_i(as_u(a.hi) - as_u(b.hi))}; }
RAST_LANE VI operator*(VI a, VI b) { return {as_i(as_u(a.lo) * as_u(b.lo)), as_i(as_u(a.hi) * as_u(b.hi))}; }
RAST_LANE VI operator&(VI a, VI b) { return {a.lo & b.lo, a.hi & b.hi}; }
RAST_LANE VI operator|(VI a, VI b) { return {a.lo | b.lo, a.hi | b.hi}; }
RAST_LANE VI operator^(VI a, VI b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }
RAST_LANE VI andnot(VI a, VI b) { return {~a.lo & b.lo, ~a.hi & b.hi}; }  // ~a & b
template <int N>
RAST_LANE VI shl(VI a) { return {as_i(as_u(a.lo) << N), as_i(as_u(a.hi) << N)}; }
template <int N>
RAST_LANE VI shr(VI a) { return {as_i(as_u(a.lo) >> N), as_i(as_u(a.hi) >> N)}; }
template <int N>
RAST_LANE VI sar(VI a) { return {a.lo >> N, a.hi >> N}; }
// Each 32-bit lane as two 16-bit halves: products and shifts per half.
RAST_LANE H8 as_h(I4 a) { return reinterpret_cast<H8>(a); }
RAST_LANE I4 as_i(H8 a) { return reinterpret_cast<I4>(a); }
RAST_LANE VI mul16(VI a, VI b) { return {as_i(as_h(a.lo) * as_h(b.lo)), as_i(as_h(a.hi) * as_h(b.hi))}; }
template <int N>
RAST_LANE VI shr16(VI a) { return {as_i(as_h(a.lo) >> N), as_i(as_h(a.hi) >> N)}; }
// Counts above 31 give 0, as the vector unit's variable shift does.
RAST_LANE I4 shlv4(I4 a, I4 n) {
    const U4 count = as_u(n);
    return as_i((as_u(a) << (count & 31u)) & as_u(count <= 31u));
}
RAST_LANE VI shlv(VI a, VI n) { return {shlv4(a.lo, n.lo), shlv4(a.hi, n.hi)}; }
RAST_LANE VI imin(VI a, VI b) { return {blend_bits(a.lo < b.lo, a.lo, b.lo), blend_bits(a.hi < b.hi, a.hi, b.hi)}; }
RAST_LANE VI imax(VI a, VI b) { return {blend_bits(a.lo > b.lo, a.lo, b.lo), blend_bits(a.hi > b.hi, a.hi, b.hi)}; }
RAST_LANE VI ieq(VI a, VI b) { return {a.lo == b.lo, a.hi == b.hi}; }
RAST_LANE VI igt(VI a, VI b) { return {a.lo > b.lo, a.hi > b.hi}; }
// Lanes of mask all-ones take a, zero take b (masks are never anything else).
RAST_LANE VI select(VI mask, VI a, VI b) { return {blend_bits(mask.lo, a.lo, b.lo), blend_bits(mask.hi, a.hi, b.hi)}; }
RAST_LANE VF select(VI mask, VF a, VF b) { return {blend_bits(mask.lo, a.lo, b.lo), blend_bits(mask.hi, a.hi, b.hi)}; }
RAST_LANE bool none(VI mask) {
    const I4 any = mask.lo | mask.hi;
    return (any[0] | any[1] | any[2] | any[3]) == 0;
}
RAST_LANE bool all_equal(VI a) {
    const I4 first = I4{} + a.lo[0];
    const I4 differ = (a.lo != first) | (a.hi != first);
    return (differ[0] | differ[1] | differ[2] | differ[3]) == 0;
}
RAST_LANE int32_t first_lane(VI a) { return a.lo[0]; }

// The indexes are read out first and each half built whole: filling lanes
// one by one into a vector made the compiler go through memory.
template <typename T, typename V>
RAST_LANE V gather_lanes(const T* base, VI index) {
    const I4 l = index.lo, h = index.hi;
    V r;
    r.lo = decltype(r.lo){base[l[0]], base[l[1]], base[l[2]], base[l[3]]};
    r.hi = decltype(r.hi){base[h[0]], base[h[1]], base[h[2]], base[h[3]]};
    return r;
}
RAST_LANE VI gather(const int32_t* base, VI index) { return gather_lanes<int32_t, VI>(base, index); }
RAST_LANE VF gather(const float* base, VI index) { return gather_lanes<float, VF>(base, index); }
RAST_LANE VI gather(const uint32_t* base, VI index) {
    return gather_lanes<int32_t, VI>(reinterpret_cast<const int32_t*>(base), index);
}
// base[index] and base[index + 1] per lane: one 64-bit load each.
RAST_LANE void gather_pair_half(const uint32_t* base, I4 index, I4& first, I4& second) {
    uint64_t p[4];
    for (int i = 0; i < 4; ++i) __builtin_memcpy(&p[i], base + index[i], sizeof p[i]);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    first = I4{int32_t(p[0]), int32_t(p[1]), int32_t(p[2]), int32_t(p[3])};
    second = I4{int32_t(p[0] >> 32), int32_t(p[1] >> 32), int32_t(p[2] >> 32), int32_t(p[3] >> 32)};
#else
    second = I4{int32_t(p[0]), int32_t(p[1]), int32_t(p[2]), int32_t(p[3])};
    first = I4{int32_t(p[0] >> 32), int32_t(p[1] >> 32), int32_t(p[2] >> 32), int32_t(p[3] >> 32)};
#endif
}
RAST_LANE void gather_pair(const uint32_t* base, VI index, VI& first, VI& second) {
    gather_pair_half(base, index.lo, first.lo, second.lo);
    gather_pair_half(base, index.hi, first.hi, second.hi);
}
// The 2 x 2 block at each lane's index in rows `stride` apart.
RAST_LANE void gather_quad(const uint32_t* base, VI index, int32_t stride, VI& g00, VI& g10, VI& g01, VI& g11) {
    gather_pair(base, index, g00, g10);
    gather_pair(base + stride, index, g01, g11);
}

// Eight 16-bit values, widened without sign.
RAST_LANE VI load_u16(const uint16_t* p) {
    VI r;
    for (int i = 0; i < 4; ++i) {
        r.lo[i] = p[i];
        r.hi[i] = p[i + 4];
    }
    return r;
}
// Stores the low 16 bits of each lane (values are 0..0xffff).
RAST_LANE void store_u16(uint16_t* p, VI a) {
    for (int i = 0; i < 4; ++i) {
        p[i] = uint16_t(a.lo[i]);
        p[i + 4] = uint16_t(a.hi[i]);
    }
}

#undef RAST_LANE

constexpr bool RAST_FEW_SPANS = true;
#define RAST_STAGE __attribute__((noinline))

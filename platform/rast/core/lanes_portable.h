// Eight 32-bit lanes in plain C++, the same operations and results as
// lanes_avx2.h. Included inside an anonymous namespace.

struct VF {
    float v[8];
};
struct VI {
    int32_t v[8];
};

#define RAST_LANES(expr)                    \
    for (int i_ = 0; i_ < 8; ++i_) { expr; } \
    return r

__attribute__((always_inline)) inline VF vf(float a) { VF r; RAST_LANES(r.v[i_] = a); }
__attribute__((always_inline)) inline VI vi(int32_t a) { VI r; RAST_LANES(r.v[i_] = a); }
__attribute__((always_inline)) inline VF lane_index_f() { VF r; RAST_LANES(r.v[i_] = float(i_)); }
__attribute__((always_inline)) inline VI lane_index_i() { VI r; RAST_LANES(r.v[i_] = i_); }

__attribute__((always_inline)) inline VF operator+(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] + b.v[i_]); }
__attribute__((always_inline)) inline VF operator-(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] - b.v[i_]); }
__attribute__((always_inline)) inline VF operator*(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] * b.v[i_]); }
__attribute__((always_inline)) inline VF operator/(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] / b.v[i_]); }
// x86 min/max: the second operand unless the comparison holds (so NaN -> b).
__attribute__((always_inline)) inline VF fmin(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] < b.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline VF fmax(VF a, VF b) { VF r; RAST_LANES(r.v[i_] = a.v[i_] > b.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline VF ffloor(VF a) { VF r; RAST_LANES(r.v[i_] = std::floor(a.v[i_])); }
__attribute__((always_inline)) inline VI flt(VF a, VF b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] < b.v[i_] ? -1 : 0); }
__attribute__((always_inline)) inline VI fle(VF a, VF b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] <= b.v[i_] ? -1 : 0); }
__attribute__((always_inline)) inline VI to_int(VF a) { VI r; RAST_LANES(r.v[i_] = int32_t(a.v[i_])); }
__attribute__((always_inline)) inline VF to_float(VI a) { VF r; RAST_LANES(r.v[i_] = float(a.v[i_])); }
__attribute__((always_inline)) inline VI bits_of(VF a) { VI r; RAST_LANES(r.v[i_] = std::bit_cast<int32_t>(a.v[i_])); }
__attribute__((always_inline)) inline VF float_of(VI a) { VF r; RAST_LANES(r.v[i_] = std::bit_cast<float>(a.v[i_])); }

// Integer arithmetic wraps like the vector unit's (done in unsigned).
__attribute__((always_inline)) inline VI operator+(VI a, VI b) {
    VI r; RAST_LANES(r.v[i_] = int32_t(uint32_t(a.v[i_]) + uint32_t(b.v[i_])));
}
__attribute__((always_inline)) inline VI operator-(VI a, VI b) {
    VI r; RAST_LANES(r.v[i_] = int32_t(uint32_t(a.v[i_]) - uint32_t(b.v[i_])));
}
__attribute__((always_inline)) inline VI operator*(VI a, VI b) {
    VI r; RAST_LANES(r.v[i_] = int32_t(uint32_t(a.v[i_]) * uint32_t(b.v[i_])));
}
__attribute__((always_inline)) inline VI operator&(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] & b.v[i_]); }
__attribute__((always_inline)) inline VI operator|(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] | b.v[i_]); }
__attribute__((always_inline)) inline VI operator^(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] ^ b.v[i_]); }
__attribute__((always_inline)) inline VI andnot(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = ~a.v[i_] & b.v[i_]); }
template <int N>
__attribute__((always_inline)) inline VI shl(VI a) { VI r; RAST_LANES(r.v[i_] = int32_t(uint32_t(a.v[i_]) << N)); }
template <int N>
__attribute__((always_inline)) inline VI shr(VI a) { VI r; RAST_LANES(r.v[i_] = int32_t(uint32_t(a.v[i_]) >> N)); }
template <int N>
__attribute__((always_inline)) inline VI sar(VI a) { VI r; RAST_LANES(r.v[i_] = a.v[i_] >> N); }
__attribute__((always_inline)) inline VI shlv(VI a, VI n) {
    VI r; RAST_LANES(r.v[i_] = uint32_t(n.v[i_]) > 31 ? 0 : int32_t(uint32_t(a.v[i_]) << n.v[i_]));
}
__attribute__((always_inline)) inline VI imin(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] < b.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline VI imax(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] > b.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline VI ieq(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] == b.v[i_] ? -1 : 0); }
__attribute__((always_inline)) inline VI igt(VI a, VI b) { VI r; RAST_LANES(r.v[i_] = a.v[i_] > b.v[i_] ? -1 : 0); }
__attribute__((always_inline)) inline VI select(VI mask, VI a, VI b) { VI r; RAST_LANES(r.v[i_] = mask.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline VF select(VI mask, VF a, VF b) { VF r; RAST_LANES(r.v[i_] = mask.v[i_] ? a.v[i_] : b.v[i_]); }
__attribute__((always_inline)) inline bool none(VI mask) {
    int32_t any = 0;
    for (int i = 0; i < 8; ++i) any |= mask.v[i];
    return any == 0;
}
__attribute__((always_inline)) inline bool all_equal(VI a) {
    for (int i = 1; i < 8; ++i)
        if (a.v[i] != a.v[0]) return false;
    return true;
}
__attribute__((always_inline)) inline int32_t first_lane(VI a) { return a.v[0]; }

__attribute__((always_inline)) inline VI gather(const int32_t* base, VI index) { VI r; RAST_LANES(r.v[i_] = base[index.v[i_]]); }
__attribute__((always_inline)) inline VF gather(const float* base, VI index) { VF r; RAST_LANES(r.v[i_] = base[index.v[i_]]); }
__attribute__((always_inline)) inline VI gather(const uint32_t* base, VI index) {
    VI r; RAST_LANES(r.v[i_] = int32_t(base[index.v[i_]]));
}

__attribute__((always_inline)) inline VI load_u16(const uint16_t* p) { VI r; RAST_LANES(r.v[i_] = p[i_]); }
__attribute__((always_inline)) inline void store_u16(uint16_t* p, VI a) {
    for (int i = 0; i < 8; ++i) p[i] = uint16_t(a.v[i]);
}

#undef RAST_LANES

constexpr bool RAST_FEW_SPANS = true;
#define RAST_STAGE __attribute__((noinline))

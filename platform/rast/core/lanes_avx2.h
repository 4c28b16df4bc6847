// Eight 32-bit lanes on AVX2. Included inside an anonymous namespace by the
// one file compiled with AVX2 enabled; lanes_portable.h offers the same
// operations with the same results.
//
// Float min/max follow the x86 rule (a NaN in the first operand yields the
// second), which the clamps before every float-to-integer conversion rely on.

struct VF {
    __m256 v;
};
struct VI {
    __m256i v;
};

__attribute__((always_inline)) inline VF vf(float a) { return {_mm256_set1_ps(a)}; }
__attribute__((always_inline)) inline VI vi(int32_t a) { return {_mm256_set1_epi32(a)}; }
__attribute__((always_inline)) inline VF lane_index_f() { return {_mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7)}; }
__attribute__((always_inline)) inline VI lane_index_i() { return {_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)}; }

__attribute__((always_inline)) inline VF operator+(VF a, VF b) { return {_mm256_add_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF operator-(VF a, VF b) { return {_mm256_sub_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF operator*(VF a, VF b) { return {_mm256_mul_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF operator/(VF a, VF b) { return {_mm256_div_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF fmin(VF a, VF b) { return {_mm256_min_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF fmax(VF a, VF b) { return {_mm256_max_ps(a.v, b.v)}; }
__attribute__((always_inline)) inline VF ffloor(VF a) { return {_mm256_floor_ps(a.v)}; }
__attribute__((always_inline)) inline VI flt(VF a, VF b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ))}; }
__attribute__((always_inline)) inline VI fle(VF a, VF b) { return {_mm256_castps_si256(_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ))}; }
// Truncating conversion; callers clamp first so every lane is in range.
__attribute__((always_inline)) inline VI to_int(VF a) { return {_mm256_cvttps_epi32(a.v)}; }
__attribute__((always_inline)) inline VF to_float(VI a) { return {_mm256_cvtepi32_ps(a.v)}; }
__attribute__((always_inline)) inline VI bits_of(VF a) { return {_mm256_castps_si256(a.v)}; }
__attribute__((always_inline)) inline VF float_of(VI a) { return {_mm256_castsi256_ps(a.v)}; }

__attribute__((always_inline)) inline VI operator+(VI a, VI b) { return {_mm256_add_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI operator-(VI a, VI b) { return {_mm256_sub_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI operator*(VI a, VI b) { return {_mm256_mullo_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI operator&(VI a, VI b) { return {_mm256_and_si256(a.v, b.v)}; }
__attribute__((always_inline)) inline VI operator|(VI a, VI b) { return {_mm256_or_si256(a.v, b.v)}; }
__attribute__((always_inline)) inline VI operator^(VI a, VI b) { return {_mm256_xor_si256(a.v, b.v)}; }
__attribute__((always_inline)) inline VI andnot(VI a, VI b) { return {_mm256_andnot_si256(a.v, b.v)}; }  // ~a & b
template <int N>
__attribute__((always_inline)) inline VI shl(VI a) { return {_mm256_slli_epi32(a.v, N)}; }
template <int N>
__attribute__((always_inline)) inline VI shr(VI a) { return {_mm256_srli_epi32(a.v, N)}; }
template <int N>
__attribute__((always_inline)) inline VI sar(VI a) { return {_mm256_srai_epi32(a.v, N)}; }
// Each 32-bit lane as two 16-bit halves: products and shifts per half.
__attribute__((always_inline)) inline VI mul16(VI a, VI b) { return {_mm256_mullo_epi16(a.v, b.v)}; }
template <int N>
__attribute__((always_inline)) inline VI shr16(VI a) { return {_mm256_srli_epi16(a.v, N)}; }
__attribute__((always_inline)) inline VI shlv(VI a, VI n) { return {_mm256_sllv_epi32(a.v, n.v)}; }
__attribute__((always_inline)) inline VI imin(VI a, VI b) { return {_mm256_min_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI imax(VI a, VI b) { return {_mm256_max_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI ieq(VI a, VI b) { return {_mm256_cmpeq_epi32(a.v, b.v)}; }
__attribute__((always_inline)) inline VI igt(VI a, VI b) { return {_mm256_cmpgt_epi32(a.v, b.v)}; }
// Lanes of mask all-ones take a, zero take b.
__attribute__((always_inline)) inline VI select(VI mask, VI a, VI b) { return {_mm256_blendv_epi8(b.v, a.v, mask.v)}; }
__attribute__((always_inline)) inline VF select(VI mask, VF a, VF b) {
    return {_mm256_blendv_ps(b.v, a.v, _mm256_castsi256_ps(mask.v))};
}
__attribute__((always_inline)) inline bool none(VI mask) { return _mm256_testz_si256(mask.v, mask.v) != 0; }
__attribute__((always_inline)) inline bool all_equal(VI a) {
    __m256i first = _mm256_permutevar8x32_epi32(a.v, _mm256_setzero_si256());
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a.v, first)) == -1;
}
__attribute__((always_inline)) inline int32_t first_lane(VI a) { return _mm256_cvtsi256_si32(a.v); }

// Eight scalar loads: faster here than the gather instruction.
__attribute__((always_inline)) inline VI gather(const int32_t* base, VI index) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index.v);
    __m128i lo = _mm_cvtsi32_si128(base[i[0]]);
    lo = _mm_insert_epi32(lo, base[i[1]], 1);
    lo = _mm_insert_epi32(lo, base[i[2]], 2);
    lo = _mm_insert_epi32(lo, base[i[3]], 3);
    __m128i hi = _mm_cvtsi32_si128(base[i[4]]);
    hi = _mm_insert_epi32(hi, base[i[5]], 1);
    hi = _mm_insert_epi32(hi, base[i[6]], 2);
    hi = _mm_insert_epi32(hi, base[i[7]], 3);
    return {_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1)};
}
__attribute__((always_inline)) inline VF gather(const float* base, VI index) { return {_mm256_i32gather_ps(base, index.v, 4)}; }
__attribute__((always_inline)) inline VI gather(const uint32_t* base, VI index) {
    return gather(reinterpret_cast<const int32_t*>(base), index);
}

// base[index] and base[index + 1] per lane, as two 64-bit loads' halves.
__attribute__((always_inline)) inline void gather_pair(const uint32_t* base, VI index, VI& first, VI& second) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index.v);
    const auto pair = [base](int32_t k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + k)); };
    const __m128i q01 = _mm_unpacklo_epi64(pair(i[0]), pair(i[1]));  // a0 b0 a1 b1
    const __m128i q23 = _mm_unpacklo_epi64(pair(i[2]), pair(i[3]));
    const __m128i q45 = _mm_unpacklo_epi64(pair(i[4]), pair(i[5]));
    const __m128i q67 = _mm_unpacklo_epi64(pair(i[6]), pair(i[7]));
    const __m256 x = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(q01), q45, 1));
    const __m256 y = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(q23), q67, 1));
    first = {_mm256_castps_si256(_mm256_shuffle_ps(x, y, 0x88))};   // even words: a0 a1 a2 a3 | a4 ..
    second = {_mm256_castps_si256(_mm256_shuffle_ps(x, y, 0xdd))};  // odd words
}

// The 2 x 2 block at each lane's index in rows `stride` apart: base[i],
// base[i + 1], base[i + stride], base[i + stride + 1]. The indexes go
// through memory once for both rows (the asm keeps the compiler from
// extracting them lane by lane, two instructions each).
__attribute__((always_inline)) inline void gather_quad(const uint32_t* base, VI index, int32_t stride, VI& g00,
                                                       VI& g10, VI& g01, VI& g11) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), index.v);
    __asm__("" : "+m"(i));
    const uint32_t* below = base + stride;
    const auto rows = [&i](const uint32_t* b, VI& first, VI& second) {
        const auto two = [b](int32_t k, int32_t l) {
            const __m128i lo = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k));
            return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(lo), reinterpret_cast<const double*>(b + l)));
        };
        const __m256 x = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(two(i[0], i[1])),
                                                                     two(i[4], i[5]), 1));
        const __m256 y = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(two(i[2], i[3])),
                                                                     two(i[6], i[7]), 1));
        first = {_mm256_castps_si256(_mm256_shuffle_ps(x, y, 0x88))};
        second = {_mm256_castps_si256(_mm256_shuffle_ps(x, y, 0xdd))};
    };
    rows(base, g00, g10);
    rows(below, g01, g11);
}

// Eight 16-bit values, widened without sign.
__attribute__((always_inline)) inline VI load_u16(const uint16_t* p) {
    return {_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)))};
}
// Stores the low 16 bits of each lane (values are 0..0xffff).
__attribute__((always_inline)) inline void store_u16(uint16_t* p, VI a) {
    __m256i packed = _mm256_packus_epi32(a.v, a.v);
    packed = _mm256_permute4x64_epi64(packed, 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

constexpr bool RAST_FEW_SPANS = false;
#define RAST_STAGE inline __attribute__((always_inline))

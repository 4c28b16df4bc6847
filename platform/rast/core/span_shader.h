// The span shader: eight pixels at a time through depth test, texturing,
// combine, alpha test, fog, blending and the writes. Written once against the
// lane operations (VF, VI) and included, inside an anonymous namespace, after
// lanes_avx2.h in one file and lanes_portable.h in another: both paths run
// the same operations in the same order and so give the same image.
//
// Numbers: colours are integers 0..255 per channel. A factor f of 0..255 is
// widened to 0..256 (f + f / 128) so that 255 means exactly one; products are
// shifted down by 8. Attribute planes are evaluated in float as
// (ref + dy * row) + dx * column, column and row counted from the plane's
// reference pixel, and every float-to-integer conversion is clamped first.

#define RAST_INLINE inline __attribute__((always_inline))
// RAST_STAGE (the sampler, the texture combine, the chunk) is set by the
// lanes header: inlined on AVX2, where calls would spill every register,
// called on the portable path, where one copy of each serves every span
// routine and keeps the file quick to compile.

struct Rgba {
    VI r, g, b, a;
};

RAST_INLINE VI clamp255(VI x) { return imin(imax(x, vi(0)), vi(255)); }

// NaN gives lo.
RAST_INLINE VI to_int_clamped(VF x, float lo, float hi) { return to_int(fmin(fmax(x, vf(lo)), vf(hi))); }

RAST_INLINE VI widen_factor(VI f) { return f + shr<7>(f); }

RAST_INLINE Rgba unpack_texel(VI t) {
    VI m = vi(255);
    return {t & m, shr<8>(t) & m, shr<16>(t) & m, shr<24>(t)};
}

// The factor of a combine from the masks: local (per channel for RGB) or
// other alpha, maybe one minus it, widened.
RAST_INLINE VI combine_factor(const CombineOp& op, VI local, VI other_alpha) {
    return widen_factor(((local & vi(op.factor_local_mask)) | (other_alpha & vi(op.factor_other_alpha_mask))) ^
                        vi(op.factor_xor));
}

RAST_INLINE VI combine_channel(const CombineOp& op, VI f256, VI local, VI other, VI local_alpha) {
    VI out = (local & vi(op.add_local_mask)) | (local_alpha & vi(op.add_local_alpha_mask));
    out = out + (shr<8>(other * f256) & vi(op.other_mask)) - (shr<8>(local * f256) & vi(op.local_mask));
    return clamp255(out) ^ vi(op.result_xor);
}

RAST_INLINE Rgba combine_rgb(const CombineOp& op, const Rgba& local, const Rgba& other, VI local_alpha,
                             VI other_alpha) {
    return {combine_channel(op, combine_factor(op, local.r, other_alpha), local.r, other.r, local_alpha),
            combine_channel(op, combine_factor(op, local.g, other_alpha), local.g, other.g, local_alpha),
            combine_channel(op, combine_factor(op, local.b, other_alpha), local.b, other.b, local_alpha), vi(0)};
}

RAST_INLINE VI combine_alpha(const CombineOp& op, VI local_alpha, VI other_alpha) {
    return combine_channel(op, combine_factor(op, local_alpha, other_alpha), local_alpha, other_alpha, local_alpha);
}

// Texture combine: local is the unit's texel, other what arrives from upstream.
RAST_STAGE Rgba texture_combine(const ShadeTexture& tx, const Rgba& texel, const Rgba& upstream) {
    Rgba out = combine_rgb(tx.rgb, texel, upstream, texel.a, upstream.a);
    out.a = combine_alpha(tx.alpha, texel.a, upstream.a);
    return out;
}

// The lanes where incoming <, = or > stored is one the function accepts.
RAST_INLINE VI compare(const CompareMasks& m, VI incoming, VI stored) {
    const VI less = igt(stored, incoming), greater = igt(incoming, stored);
    const VI equal = andnot(less | greater, vi(-1));
    return (less & vi(m.less)) | (equal & vi(m.equal)) | (greater & vi(m.greater));
}

RAST_INLINE VI encode_depth(VF w) {
    VI bits = imax(bits_of(w), vi(W_ONE_BITS));
    return imin(sar<W_MANTISSA_DROP>(bits - vi(W_ONE_BITS)), vi(W_DEPTH_MAX));
}

// Texels split in two: red and blue in one lane's 16-bit halves, green and
// alpha in another's, so one 32-bit multiply weighs two channels.
struct SplitTexel {
    VI rb, ga;
};

RAST_INLINE SplitTexel split_texel(VI t) { return {t & vi(0x00ff00ff), shr16<8>(t)}; }

// (a (256 - f) + b f) / 256 per channel, f 0..256 given with nf = 256 - f,
// both in each 16-bit half of the lane (see halves). Every product and sum
// stays below 2^16, so 16-bit multiplies give what 32-bit ones would.
RAST_INLINE VI lerp_split(VI a, VI b, VI f, VI nf) { return shr16<8>(mul16(a, nf) + mul16(b, f)); }

// A weight 0..256 in both 16-bit halves of its lane.
RAST_INLINE VI halves(VI f) { return f | shl<16>(f); }

RAST_INLINE Rgba join_split(const SplitTexel& t) {
    const VI m = vi(255);
    return {t.rb & m, t.ga & m, shr<16>(t.rb), shr<16>(t.ga)};
}

// Wrap or clamp as the bounds of ShadeTexture say.
RAST_INLINE VI wrap_or_clamp(VI i, VI mask, int32_t low, int32_t high) {
    return imin(imax(i, vi(low)), mask | vi(high)) & mask;
}

// The level of detail along a row. With S = s/w and Q = 1/w planes,
// ds/dx = (S_x Q - S Q_x) / Q^2, whose numerator does not change along a row,
// and ds/dy = (S_y Q - S Q_y) / Q^2, whose numerator is linear in x. So
// rho^2 = max(|d(s,t)/dx|^2, |d(s,t)/dy|^2) = max(a2, (bs, bt)^2) * w^4.
struct LodRow {
    float a2, bs0, bs1, bt0, bt1;
};

// The same in lanes, which may come from two rows.
struct LodLanes {
    VF a2, bs0, bs1, bt0, bt1;
};

RAST_INLINE LodRow lod_row(const Plane& ps, const Plane& pt, const Plane& pq, float row_s, float row_t,
                           float row_q) {
    const float as = ps.dx * row_q - row_s * pq.dx, at = pt.dx * row_q - row_t * pq.dx;
    return {as * as + at * at, ps.dy * row_q - row_s * pq.dy, ps.dy * pq.dx - ps.dx * pq.dy,
            pt.dy * row_q - row_t * pq.dy, pt.dy * pq.dx - pt.dx * pq.dy};
}

RAST_INLINE SplitTexel bilinear_split(VI g00, VI g10, VI g01, VI g11, VI fu, VI fv) {
    const SplitTexel t00 = split_texel(g00), t10 = split_texel(g10), t01 = split_texel(g01), t11 = split_texel(g11);
    const VI nfu = halves(vi(256) - fu), nfv = halves(vi(256) - fv);
    fu = halves(fu);
    fv = halves(fv);
    const SplitTexel top{lerp_split(t00.rb, t10.rb, fu, nfu), lerp_split(t00.ga, t10.ga, fu, nfu)};
    const SplitTexel bottom{lerp_split(t01.rb, t11.rb, fu, nfu), lerp_split(t01.ga, t11.ga, fu, nfu)};
    return {lerp_split(top.rb, bottom.rb, fv, nfv), lerp_split(top.ga, bottom.ga, fv, nfv)};
}

// The surfaces' textures: bilinear both ways and wrapped, mip-mapped when
// MIP (else level 0 throughout). The filtered texel per lane in split form,
// the numbers sample_texture gives for such a texture. When every lane
// reads one level and no lane's 2 x 2 block wraps (nearly every chunk), a
// block is two neighbouring pairs a row apart, read with one index.
template <bool MIP>
RAST_STAGE SplitTexel sample_surface(const ShadeTexture& tx, const LodLanes& lod, VF s_w, VF t_w, VF w, VF xf) {
    const TextureLevels& lv = *tx.levels;
    const VF s = s_w * w, t = t_w * w;
    VI level = vi(0);
    if (MIP) {
        const VF bs = lod.bs0 + lod.bs1 * xf, bt = lod.bt0 + lod.bt1 * xf;
        const VF w2 = w * w;
        const VF x = fmax(lod.a2, bs * bs + bt * bt) * (w2 * w2) * vf(tx.lod_scale);
        const VI exponent = (shr<23>(bits_of(x)) & vi(255)) - vi(127);
        level = imin(imax(sar<1>(exponent), vi(0)), vi(lv.level_count - 1));
    }
    const float limit = 1073741824.0f;  // 2^30, as in sample_texture
    VI g00, g10, g01, g11, fu, fv;
    if (!MIP || all_equal(level)) {
        const int32_t k = first_lane(level);
        const int32_t wmask = lv.width_mask[k], hmask = lv.height_mask[k];
        const VI u = to_int_clamped(ffloor(s * vf(lv.scale_s[k])), -limit, limit) - vi(128);
        const VI v = to_int_clamped(ffloor(t * vf(lv.scale_t[k])), -limit, limit) - vi(128);
        fu = u & vi(255);
        fv = v & vi(255);
        const VI iu = sar<8>(u), iv = sar<8>(v);
        const VI u0 = iu & vi(wmask), v0 = iv & vi(hmask);
        const VI row0 = vi(lv.base[k]) + shlv(v0, vi(lv.width_log2[k]));
        if (none(ieq(u0, vi(wmask)) | ieq(v0, vi(hmask)))) {
            gather_quad(lv.texels, row0 + u0, wmask + 1, g00, g10, g01, g11);
        } else {
            const VI u1 = (iu + vi(1)) & vi(wmask);
            const VI row1 = vi(lv.base[k]) + shlv((iv + vi(1)) & vi(hmask), vi(lv.width_log2[k]));
            g00 = gather(lv.texels, row0 + u0);
            g10 = gather(lv.texels, row0 + u1);
            g01 = gather(lv.texels, row1 + u0);
            g11 = gather(lv.texels, row1 + u1);
        }
    } else {
        const VI base = gather(lv.base, level), wmask = gather(lv.width_mask, level);
        const VI hmask = gather(lv.height_mask, level), wlog = gather(lv.width_log2, level);
        const VI u = to_int_clamped(ffloor(s * gather(lv.scale_s, level)), -limit, limit) - vi(128);
        const VI v = to_int_clamped(ffloor(t * gather(lv.scale_t, level)), -limit, limit) - vi(128);
        fu = u & vi(255);
        fv = v & vi(255);
        const VI iu = sar<8>(u), iv = sar<8>(v);
        const VI u0 = iu & wmask, u1 = (iu + vi(1)) & wmask;
        const VI row0 = base + shlv(iv & hmask, wlog), row1 = base + shlv((iv + vi(1)) & hmask, wlog);
        g00 = gather(lv.texels, row0 + u0);
        g10 = gather(lv.texels, row0 + u1);
        g01 = gather(lv.texels, row1 + u0);
        g11 = gather(lv.texels, row1 + u1);
    }
    return bilinear_split(g00, g10, g01, g11, fu, fv);
}

// One texel per lane from s/w, t/w: level of detail, filter choice, address
// mode, fetch and filter. w = 1 / q at the pixel, xf the column from the
// plane's reference pixel.
RAST_STAGE Rgba sample_texture(const ShadeTexture& tx, const LodLanes& lod, VF s_w, VF t_w, VF w, VF xf) {
    const TextureLevels& lv = *tx.levels;
    VF s = s_w * w, t = t_w * w;
    VI level = vi(0);
    VI bilinear = vi(tx.mag_bilinear ? -1 : 0);
    if (tx.need_lod) {
        // lambda = log2(rho) + offset + bias = log2(x) / 2 with
        // x = rho^2 * 2^(2 (offset + bias)): the level is half x's exponent.
        VF bs = lod.bs0 + lod.bs1 * xf, bt = lod.bt0 + lod.bt1 * xf;
        VF w2 = w * w;
        VF x = fmax(lod.a2, bs * bs + bt * bt) * (w2 * w2) * vf(tx.lod_scale);
        bilinear = select(flt(vf(1.0f), x), vi(tx.min_bilinear ? -1 : 0), bilinear);
        if (tx.mipmap) {
            VI exponent = (shr<23>(bits_of(x)) & vi(255)) - vi(127);
            level = imin(imax(sar<1>(exponent), vi(0)), vi(lv.level_count - 1));
        }
    }
    VI base, wmask, hmask, wlog;
    VF scale_s, scale_t;
    if (!tx.mipmap || all_equal(level)) {
        int32_t k = first_lane(level);
        base = vi(lv.base[k]);
        wmask = vi(lv.width_mask[k]);
        hmask = vi(lv.height_mask[k]);
        wlog = vi(lv.width_log2[k]);
        scale_s = vf(lv.scale_s[k]);
        scale_t = vf(lv.scale_t[k]);
    } else {
        base = gather(lv.base, level);
        wmask = gather(lv.width_mask, level);
        hmask = gather(lv.height_mask, level);
        wlog = gather(lv.width_log2, level);
        scale_s = gather(lv.scale_s, level);
        scale_t = gather(lv.scale_t, level);
    }
    // Texel coordinates with 8 fraction bits; the clamp keeps the integers
    // far from overflow (wrap only looks at the low bits).
    const float limit = 1073741824.0f;  // 2^30
    VI u = to_int_clamped(ffloor(s * scale_s), -limit, limit);
    VI v = to_int_clamped(ffloor(t * scale_t), -limit, limit);
    if (!tx.min_bilinear && !tx.mag_bilinear) {
        VI iu = wrap_or_clamp(sar<8>(u), wmask, tx.low_s, tx.high_s);
        VI iv = wrap_or_clamp(sar<8>(v), hmask, tx.low_t, tx.high_t);
        return unpack_texel(gather(lv.texels, base + shlv(iv, wlog) + iu));
    }
    // Bilinear lanes sample around the texel centres; point lanes keep
    // weight 0 and so return their texel unchanged.
    VI half = bilinear & vi(128);
    u = u - half;
    v = v - half;
    VI fu = u & vi(255) & bilinear, fv = v & vi(255) & bilinear;
    VI iu = sar<8>(u), iv = sar<8>(v);
    const VI u0 = wrap_or_clamp(iu, wmask, tx.low_s, tx.high_s);
    const VI u1 = wrap_or_clamp(iu + vi(1), wmask, tx.low_s, tx.high_s);
    const VI v0 = wrap_or_clamp(iv, hmask, tx.low_t, tx.high_t);
    const VI v1 = wrap_or_clamp(iv + vi(1), hmask, tx.low_t, tx.high_t);
    VI row0 = base + shlv(v0, wlog), row1 = base + shlv(v1, wlog);
    VI g00, g10, g01, g11;
    if (none(andnot(ieq(u1, u0 + vi(1)), vi(-1)))) {  // no lane wraps or clamps: neighbours adjacent
        gather_pair(lv.texels, row0 + u0, g00, g10);
        gather_pair(lv.texels, row1 + u0, g01, g11);
    } else {
        g00 = gather(lv.texels, row0 + u0);
        g10 = gather(lv.texels, row0 + u1);
        g01 = gather(lv.texels, row1 + u0);
        g11 = gather(lv.texels, row1 + u1);
    }
    return join_split(bilinear_split(g00, g10, g01, g11, fu, fv));
}

RAST_INLINE Rgba expand_565(VI c) {
    VI r = shr<11>(c) & vi(31), g = shr<5>(c) & vi(63), b = c & vi(31);
    return {shl<3>(r) | shr<2>(r), shl<2>(g) | shr<4>(g), shl<3>(b) | shr<2>(b), vi(255)};
}

RAST_INLINE VI pack_565(const Rgba& c) {
    return shl<11>(shr<3>(c.r)) | shl<5>(shr<2>(c.g)) | shr<3>(c.b);
}

// Blend factor, 0..256.
RAST_INLINE VI blend_factor(const BlendMasks& m, VI src_alpha) {
    return widen_factor((src_alpha & vi(m.source_alpha)) ^ vi(m.xor_value));
}

// The source picked by the masks.
RAST_INLINE VI pick(const SourceMasks& m, VI vertex, VI texture, VI constant) {
    return select(vi(m.constant), constant, select(vi(m.texture), texture, vertex));
}
RAST_INLINE VI pick(const SourceMasks& m, VI vertex, VI constant) { return select(vi(m.constant), constant, vertex); }

// Plane values at column 0 of a row (relative to the reference pixel).
struct RowBases {
    float r, g, b, a, q, s0, t0, s1, t1;
    LodRow lod0, lod1;
};

// Row bases in lanes: one row's in all, or each lane its own row's (rows
// packed into one chunk). Each lane's value is its row's scalar, computed
// by the same operations, so a pixel comes out the same whichever way it
// is grouped.
struct LaneBases {
    VF r, g, b, a, q, s0, t0, s1, t1;
    LodLanes lod0, lod1;
};

RAST_INLINE LodLanes lod_lanes(const LodRow& l) { return {vf(l.a2), vf(l.bs0), vf(l.bs1), vf(l.bt0), vf(l.bt1)}; }

RAST_INLINE LaneBases lane_bases(const RowBases& b) {
    return {vf(b.r),  vf(b.g),  vf(b.b),  vf(b.a),  vf(b.q),           vf(b.s0),
            vf(b.t0), vf(b.s1), vf(b.t1), lod_lanes(b.lod0), lod_lanes(b.lod1)};
}

// lod_row with a row per lane.
RAST_INLINE LodLanes lod_lanes(const Plane& ps, const Plane& pt, const Plane& pq, VF row_s, VF row_t, VF row_q) {
    const VF as = vf(ps.dx) * row_q - row_s * vf(pq.dx), at = vf(pt.dx) * row_q - row_t * vf(pq.dx);
    return {as * as + at * at, vf(ps.dy) * row_q - row_s * vf(pq.dy), vf(ps.dy * pq.dx - ps.dx * pq.dy),
            vf(pt.dy) * row_q - row_t * vf(pq.dy), vf(pt.dy * pq.dx - pt.dx * pq.dy)};
}

// row_bases with a row per lane (counted from the plane's reference pixel).
template <int TEX>
RAST_INLINE LaneBases lane_row_bases(const ShadeState& st, const Planes& p, VF row) {
    const auto at = [row](const Plane& q) { return vf(q.ref) + vf(q.dy) * row; };
    LaneBases rb{};
    if (st.needs & NEED_RGB) {
        rb.r = at(p.r);
        rb.g = at(p.g);
        rb.b = at(p.b);
    }
    if (st.needs & NEED_ALPHA) rb.a = at(p.a);
    if (st.needs & NEED_Q) rb.q = at(p.q);
    if (TEX > 0) {
        rb.s0 = at(p.s0);
        rb.t0 = at(p.t0);
        if (st.tex[0].need_lod) rb.lod0 = lod_lanes(p.s0, p.t0, p.q, rb.s0, rb.t0, rb.q);
    }
    if (TEX > 1) {
        rb.s1 = at(p.s1);
        rb.t1 = at(p.t1);
        if (st.tex[1].need_lod) rb.lod1 = lod_lanes(p.s1, p.t1, p.q, rb.s1, rb.t1, rb.q);
    }
    return rb;
}

template <bool DEPTH, bool FOG, int TEX, bool BLEND, bool PASS, bool UNIT_PASS>
RAST_STAGE void shade_chunk(const ShadeState& st, const Planes& p, const LaneBases& rb, VF xf, VI mask,
                        uint16_t* cp, uint16_t* dp) {
    VF w = vf(0.0f);
    VI depth = vi(0), stored_depth = vi(0);
    if (DEPTH || FOG || TEX > 0) {
        VF q = rb.q + vf(p.q.dx) * xf;
        w = vf(1.0f) / q;
        if (DEPTH || FOG) depth = encode_depth(w);
    }
    if (DEPTH) {
        stored_depth = load_u16(dp);
        mask = mask & compare(st.depth_pass, depth, stored_depth);
        if (none(mask)) return;
    }

    Rgba vertex{vi(0), vi(0), vi(0), vi(0)};
    if (st.needs & NEED_RGB) {
        vertex.r = to_int_clamped(rb.r + vf(p.r.dx) * xf, 0.0f, 255.0f);
        vertex.g = to_int_clamped(rb.g + vf(p.g.dx) * xf, 0.0f, 255.0f);
        vertex.b = to_int_clamped(rb.b + vf(p.b.dx) * xf, 0.0f, 255.0f);
    }
    if (st.needs & NEED_ALPHA) vertex.a = to_int_clamped(rb.a + vf(p.a.dx) * xf, 0.0f, 255.0f);

    Rgba texture{vi(0), vi(0), vi(0), vi(0)};
    if (TEX > 0) {
        Rgba upstream{vi(0), vi(0), vi(0), vi(0)};
        if (TEX > 1) {
            VF s1 = rb.s1 + vf(p.s1.dx) * xf, t1 = rb.t1 + vf(p.t1.dx) * xf;
            Rgba texel = sample_texture(st.tex[1], rb.lod1, s1, t1, w, xf);
            upstream = UNIT_PASS ? texel : texture_combine(st.tex[1], texel, upstream);
        }
        VF s0 = rb.s0 + vf(p.s0.dx) * xf, t0 = rb.t0 + vf(p.t0.dx) * xf;
        Rgba texel = sample_texture(st.tex[0], rb.lod0, s0, t0, w, xf);
        texture = UNIT_PASS ? texel : texture_combine(st.tex[0], texel, upstream);
    }

    const Rgba constant{vi(st.constant_r), vi(st.constant_g), vi(st.constant_b), vi(st.constant_a)};
    const VI local_alpha = pick(st.alpha_local_from, vertex.a, constant.a);
    const SourceMasks& lf = st.color_local_from;
    const Rgba local{pick(lf, vertex.r, constant.r), pick(lf, vertex.g, constant.g), pick(lf, vertex.b, constant.b),
                     local_alpha};
    Rgba out = local;  // PASS: both combines give their local input
    if (!PASS) {
        const VI other_alpha = pick(st.alpha_other_from, vertex.a, texture.a, constant.a);
        const SourceMasks& of = st.color_other_from;
        const Rgba other{pick(of, vertex.r, texture.r, constant.r), pick(of, vertex.g, texture.g, constant.g),
                         pick(of, vertex.b, texture.b, constant.b), vi(0)};
        out = combine_rgb(st.color, local, other, local_alpha, other_alpha);
        out.a = combine_alpha(st.alpha, local_alpha, other_alpha);
    }

    mask = mask & compare(st.alpha_pass, out.a, vi(st.alpha_reference));
    if (none(mask)) return;

    if (FOG) {
        // Neighbouring pixels usually share a fog bucket.
        const VI bucket = shr<FOG_LUT_SHIFT>(depth);
        const VI f = all_equal(bucket) ? vi(st.fog_lut[first_lane(bucket)]) : gather(st.fog_lut, bucket);
        out.r = out.r - shr<8>(out.r * f) + shr<8>(vi(st.fog_r) * f);
        out.g = out.g - shr<8>(out.g * f) + shr<8>(vi(st.fog_g) * f);
        out.b = out.b - shr<8>(out.b * f) + shr<8>(vi(st.fog_b) * f);
    }

    VI old_color = load_u16(cp);
    if (BLEND) {
        Rgba dst = expand_565(old_color);
        VI sa = out.a;
        const VI sf = blend_factor(st.blend_src_masks, sa), df = blend_factor(st.blend_dst_masks, sa);
        out.r = clamp255(shr<8>(out.r * sf) + shr<8>(dst.r * df));
        out.g = clamp255(shr<8>(out.g * sf) + shr<8>(dst.g * df));
        out.b = clamp255(shr<8>(out.b * sf) + shr<8>(dst.b * df));
    }
    store_u16(cp, select(mask, pack_565(out), old_color));
    if (DEPTH) store_u16(dp, select(mask & vi(st.depth_write_mask), depth, stored_depth));
}

// The surfaces' own pass with every choice fixed: depth <= with the write
// as the state says, textures bilinear, mip-mapped and wrapped, one unit
// passing its texel or two with unit 0 blended toward unit 1 by unit 1's
// alpha (the environment map), texture x vertex colour (plus vertex alpha,
// the specular), no alpha test, no blending. The same numbers as the
// general routine for that state, without its masks.
template <bool FOG, int TEX, bool ADD_ALPHA, bool MIP>
RAST_STAGE void shade_surface_chunk(const ShadeState& st, const Planes& p, const LaneBases& rb, VF xf, VI mask,
                                    uint16_t* cp, uint16_t* dp) {
    const VF w = vf(1.0f) / (rb.q + vf(p.q.dx) * xf);
    const VI depth = encode_depth(w);
    const VI stored_depth = load_u16(dp);
    mask = andnot(igt(depth, stored_depth), mask);
    if (none(mask)) return;

    Rgba vertex;
    vertex.r = to_int_clamped(rb.r + vf(p.r.dx) * xf, 0.0f, 255.0f);
    vertex.g = to_int_clamped(rb.g + vf(p.g.dx) * xf, 0.0f, 255.0f);
    vertex.b = to_int_clamped(rb.b + vf(p.b.dx) * xf, 0.0f, 255.0f);
    if (ADD_ALPHA) vertex.a = to_int_clamped(rb.a + vf(p.a.dx) * xf, 0.0f, 255.0f);

    const VF s0 = rb.s0 + vf(p.s0.dx) * xf, t0 = rb.t0 + vf(p.t0.dx) * xf;
    const SplitTexel texel = sample_surface<MIP>(st.tex[0], rb.lod0, s0, t0, w, xf);
    if (TEX == 1 && !ADD_ALPHA) {
        // The plain textured surface stays in split form to the end: one
        // 16-bit multiply weighs red and blue, and the pack reads them there.
        const VI red_blue = widen_factor(vertex.r) | shl<16>(widen_factor(vertex.b));
        VI rb_out = shr16<8>(mul16(texel.rb, red_blue));
        VI g_out = shr16<8>(mul16(texel.ga, widen_factor(vertex.g)));  // alpha's half times 0
        if (FOG) {
            const VI bucket = shr<FOG_LUT_SHIFT>(depth);
            const VI f = halves(all_equal(bucket) ? vi(st.fog_lut[first_lane(bucket)]) : gather(st.fog_lut, bucket));
            // Each half stays within 0..255: no borrow or carry between them.
            rb_out = rb_out - shr16<8>(mul16(rb_out, f)) + shr16<8>(mul16(vi(st.fog_r | st.fog_b << 16), f));
            g_out = g_out - shr16<8>(mul16(g_out, f)) + shr16<8>(mul16(vi(st.fog_g), f));
        }
        // pack_565 from the halves: red in bits 0-7, blue in 16-23, green in 0-7.
        const VI packed = (shl<8>(rb_out) & vi(0xf800)) | (shl<3>(g_out) & vi(0x07e0)) | shr<19>(rb_out);
        store_u16(cp, select(mask, packed, load_u16(cp)));
        store_u16(dp, select(mask & vi(st.depth_write_mask), depth, stored_depth));
        return;
    }
    Rgba texture = join_split(texel);
    if (TEX > 1) {
        const VF s1 = rb.s1 + vf(p.s1.dx) * xf, t1 = rb.t1 + vf(p.t1.dx) * xf;
        const Rgba env = join_split(sample_surface<true>(st.tex[1], rb.lod1, s1, t1, w, xf));
        // Channels 0..255 and factors 0..256 in 32-bit lanes: the 16-bit
        // product is the whole product, the upper half stays 0.
        const VI f = widen_factor(env.a);
        texture.r = clamp255(texture.r + shr<8>(mul16(env.r, f)) - shr<8>(mul16(texture.r, f)));
        texture.g = clamp255(texture.g + shr<8>(mul16(env.g, f)) - shr<8>(mul16(texture.g, f)));
        texture.b = clamp255(texture.b + shr<8>(mul16(env.b, f)) - shr<8>(mul16(texture.b, f)));
    }
    Rgba out;
    out.r = shr<8>(mul16(texture.r, widen_factor(vertex.r)));
    out.g = shr<8>(mul16(texture.g, widen_factor(vertex.g)));
    out.b = shr<8>(mul16(texture.b, widen_factor(vertex.b)));
    if (ADD_ALPHA) {
        out.r = imin(out.r + vertex.a, vi(255));
        out.g = imin(out.g + vertex.a, vi(255));
        out.b = imin(out.b + vertex.a, vi(255));
    }

    if (FOG) {
        const VI bucket = shr<FOG_LUT_SHIFT>(depth);
        const VI f = all_equal(bucket) ? vi(st.fog_lut[first_lane(bucket)]) : gather(st.fog_lut, bucket);
        out.r = out.r - shr<8>(mul16(out.r, f)) + shr<8>(mul16(vi(st.fog_r), f));
        out.g = out.g - shr<8>(mul16(out.g, f)) + shr<8>(mul16(vi(st.fog_g), f));
        out.b = out.b - shr<8>(mul16(out.b, f)) + shr<8>(mul16(vi(st.fog_b), f));
    }
    store_u16(cp, select(mask, pack_565(out), load_u16(cp)));
    store_u16(dp, select(mask & vi(st.depth_write_mask), depth, stored_depth));
}

template <int TEX>
RAST_INLINE RowBases row_bases(const ShadeState& st, const Planes& p, int32_t y) {
    const float row = float(y - p.oy);
    RowBases rb{};
    if (st.needs & NEED_RGB) {
        rb.r = p.r.ref + p.r.dy * row;
        rb.g = p.g.ref + p.g.dy * row;
        rb.b = p.b.ref + p.b.dy * row;
    }
    if (st.needs & NEED_ALPHA) rb.a = p.a.ref + p.a.dy * row;
    if (st.needs & NEED_Q) rb.q = p.q.ref + p.q.dy * row;
    if (TEX > 0) {
        rb.s0 = p.s0.ref + p.s0.dy * row;
        rb.t0 = p.t0.ref + p.t0.dy * row;
        if (st.tex[0].need_lod) rb.lod0 = lod_row(p.s0, p.t0, p.q, rb.s0, rb.t0, rb.q);
    }
    if (TEX > 1) {
        rb.s1 = p.s1.ref + p.s1.dy * row;
        rb.t1 = p.t1.ref + p.t1.dy * row;
        if (st.tex[1].need_lod) rb.lod1 = lod_row(p.s1, p.t1, p.q, rb.s1, rb.t1, rb.q);
    }
    return rb;
}

// 0 to 8 pixels in fixed-size moves: a counted loop here became a library
// call per piece, a few percent of all the time spent on small triangles.
inline void copy_pixels(uint16_t* to, const uint16_t* from, int32_t count) {
    if (count & 8) {
        std::memcpy(to, from, 16);
        return;
    }
    if (count & 4) {
        std::memcpy(to, from, 8);
        to += 4;
        from += 4;
    }
    if (count & 2) {
        std::memcpy(to, from, 4);
        to += 2;
        from += 2;
    }
    if (count & 1) *to = *from;
}

// Consecutive rows from the first whose pixels fit in eight lanes together
// (the rows of small textured triangles), at most `limit`: 1 when the
// first row alone fills a chunk or more.
inline int32_t rows_packed(const int32_t* x0, const int32_t* x1, int32_t limit) {
    int32_t n = x1[0] - x0[0], group = 1;
    if (n > 8) return 1;
    for (; group < limit; ++group) {
        n += std::max(0, x1[group] - x0[group]);
        if (n > 8) break;
    }
    return group;
}

// A chunk is eight pixels of one row, from the span's start on, or the
// pixels of several rows packed into its lanes one row after another (see
// rows_packed; lane k of row y at column x). Chunks that do not lie whole
// in one row work on a copy; the one masked call site keeps a single copy
// of the chunk code.
template <bool DEPTH, bool FOG, int TEX, bool BLEND, bool PASS, bool UNIT_PASS, int SURFACE = SURFACE_NONE>
void shade_span(const ShadeState& st, const Planes& p, int32_t y0, int32_t rows, const int32_t* x0,
                const int32_t* x1, int32_t x_end) {
    constexpr bool ADD_ALPHA = SURFACE == SURFACE_MODULATE_ADD_ALPHA, MIP = SURFACE != SURFACE_MODULATE_ONE_LEVEL;
    const int32_t width = st.target.width;
    const int32_t end = std::min(width, x_end);
    const VI lanes = lane_index_i();
    const VF lanes_f = lane_index_f();
    for (int32_t i = 0; i < rows;) {
        const int32_t y = y0 + i;
        if (x0[i] >= x1[i]) {
            ++i;
            continue;
        }
        // Without texturing a chunk costs less than packing rows.
        const int32_t group = TEX > 0 ? rows_packed(x0 + i, x1 + i, std::min(rows - i, 8)) : 1;
        LaneBases rb;
        VI packed_x = vi(0), packed_mask = vi(0);
        int32_t packed = 0;  // pixels in the lanes, each at its offset in the target
        size_t packed_offset[8];
        if (group > 1) {
            VI row = vi(0);
            for (int32_t k = 0; k < group; ++k) {
                const int32_t count = x1[i + k] - x0[i + k];
                if (count <= 0) continue;
                const VI on = igt(lanes, vi(packed - 1));
                packed_x = select(on, lanes + vi(x0[i + k] - packed), packed_x);
                row = select(on, vi(y + k - p.oy), row);
                const size_t at = size_t(y + k) * size_t(width) + size_t(x0[i + k]);
                for (int32_t c = 0; c < count; ++c) packed_offset[packed + c] = at + size_t(c);
                packed += count;
            }
            packed_mask = igt(vi(packed), lanes);
            rb = lane_row_bases<TEX>(st, p, to_float(row));
        } else {
            rb = lane_bases(row_bases<TEX>(st, p, y));
        }
        uint16_t* color_row = st.target.color + size_t(y) * size_t(width);
        uint16_t* depth_row = DEPTH ? st.target.depth + size_t(y) * size_t(width) : nullptr;
        int32_t xa = x0[i];
        if constexpr (SURFACE != SURFACE_NONE) {
            // Chunks that lie whole in the span need neither a mask nor a
            // copy: a loop of their own, the rest below as for any routine.
            if (group == 1)
                for (; x1[i] - xa >= 8; xa += 8)
                    shade_surface_chunk<FOG, TEX, ADD_ALPHA, MIP>(
                        st, p, rb, vf(float(xa - p.ox)) + lanes_f, vi(-1), color_row + xa, depth_row + xa);
        }
        for (; xa < x1[i]; xa += 8) {
            VI mask;
            VF xf;
            uint16_t color[8] = {}, depth[8] = {};
            uint16_t* cp = color_row + xa;
            uint16_t* dp = DEPTH ? depth_row + xa : nullptr;
            // Pieces copied in and out: (row pointer, count).
            int32_t pieces = 0, piece_count = 0;
            uint16_t* piece_color = nullptr;
            uint16_t* piece_depth = nullptr;
            if (group > 1) {
                mask = packed_mask;
                xf = to_float(packed_x - vi(p.ox));
                for (int32_t k = 0; k < packed; ++k) {
                    color[k] = st.target.color[packed_offset[k]];
                    if (DEPTH) depth[k] = st.target.depth[packed_offset[k]];
                }
                cp = color;
                dp = depth;
            } else {
                const VI xs = vi(xa) + lanes;
                mask = igt(xs, vi(x0[i] - 1)) & igt(vi(x1[i]), xs);
                xf = vf(float(xa - p.ox)) + lanes_f;
                if (end - xa < 8) {  // the row, or the part of it this call may touch, ends inside the chunk
                    pieces = 1;
                    piece_color = cp;
                    piece_depth = dp;
                    piece_count = end - xa;
                    copy_pixels(color, piece_color, piece_count);
                    if (DEPTH) copy_pixels(depth, piece_depth, piece_count);
                    cp = color;
                    dp = depth;
                }
            }
            if constexpr (SURFACE != SURFACE_NONE)
                shade_surface_chunk<FOG, TEX, ADD_ALPHA, MIP>(st, p, rb, xf, mask, cp, dp);
            else
                shade_chunk<DEPTH, FOG, TEX, BLEND, PASS, UNIT_PASS>(st, p, rb, xf, mask, cp, dp);
            if (pieces > 0) {
                copy_pixels(piece_color, color, piece_count);
                if (DEPTH) copy_pixels(piece_depth, depth, piece_count);
            }
            if (group > 1) {
                for (int32_t k = 0; k < packed; ++k) {
                    st.target.color[packed_offset[k]] = color[k];
                    if (DEPTH) st.target.depth[packed_offset[k]] = depth[k];
                }
                break;
            }
        }
        i += group;
    }
}

// Table of the specialisations, indexed by the span key. A passing combine
// reads no texture, so it comes without texture units. Where the lanes
// header sets RAST_FEW_SPANS (the portable path), the passing combines and
// the blend share the general routine, which draws the same image (blending
// one and zero leaves the colour as it is): a third of the routines to
// compile where speed matters less.
template <bool DEPTH, bool FOG, bool BLEND>
constexpr SpanFn span_for(int32_t textures, bool pass, bool unit_pass) {
    if constexpr (RAST_FEW_SPANS) {
        return textures == 0   ? &shade_span<DEPTH, FOG, 0, true, false, false>
               : textures == 1 ? &shade_span<DEPTH, FOG, 1, true, false, false>
                               : &shade_span<DEPTH, FOG, 2, true, false, false>;
    } else {
        if (pass || textures == 0)
            return pass ? &shade_span<DEPTH, FOG, 0, BLEND, true, false> : &shade_span<DEPTH, FOG, 0, BLEND, false, false>;
        if (textures == 1)
            return unit_pass ? &shade_span<DEPTH, FOG, 1, BLEND, false, true>
                             : &shade_span<DEPTH, FOG, 1, BLEND, false, false>;
        return unit_pass ? &shade_span<DEPTH, FOG, 2, BLEND, false, true>
                         : &shade_span<DEPTH, FOG, 2, BLEND, false, false>;
    }
}

template <int SURFACE>
constexpr SpanFn surface_span(bool fog, int32_t textures) {
    if (textures == 1)
        return fog ? &shade_span<true, true, 1, false, false, false, SURFACE>
                   : &shade_span<true, false, 1, false, false, false, SURFACE>;
    return fog ? &shade_span<true, true, 2, false, false, false, SURFACE>
               : &shade_span<true, false, 2, false, false, false, SURFACE>;
}

RAST_INLINE SpanFn select_span(const SpanKey& key) {
    if (key.surface == SURFACE_MODULATE_ONE_LEVEL && key.textures == 1)
        return key.fog ? &shade_span<true, true, 1, false, false, false, SURFACE_MODULATE_ONE_LEVEL>
                       : &shade_span<true, false, 1, false, false, false, SURFACE_MODULATE_ONE_LEVEL>;
    if (key.surface == SURFACE_MODULATE && (key.textures == 1 || key.textures == 2))
        return surface_span<SURFACE_MODULATE>(key.fog, key.textures);
    if (key.surface == SURFACE_MODULATE_ADD_ALPHA && (key.textures == 1 || key.textures == 2))
        return surface_span<SURFACE_MODULATE_ADD_ALPHA>(key.fog, key.textures);
    const int32_t t = key.textures < 0 ? 0 : key.textures > 2 ? 2 : key.textures;
    const bool pass = key.pass && t == 0, up = key.units_pass;
    if (key.depth) {
        if (key.fog) return key.blend ? span_for<true, true, true>(t, pass, up) : span_for<true, true, false>(t, pass, up);
        return key.blend ? span_for<true, false, true>(t, pass, up) : span_for<true, false, false>(t, pass, up);
    }
    if (key.fog) return key.blend ? span_for<false, true, true>(t, pass, up) : span_for<false, true, false>(t, pass, up);
    return key.blend ? span_for<false, false, true>(t, pass, up) : span_for<false, false, false>(t, pass, up);
}

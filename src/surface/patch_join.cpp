// Grows each mesh from the first patch not yet used: a row to the right and
// to the left as far as neighbours line up, then whole rows below and above.
// Greedy, so an L-shaped group becomes a rectangle and a leftover; every
// patch still lands somewhere, and a closed ring becomes one strip whose
// first and last columns coincide.
#include "surface/patch_join.h"

#include <cstring>
#include <deque>
#include <unordered_map>

namespace {

enum Side { TOP, RIGHT, BOTTOM, LEFT };

struct Placed {
    int32_t patch;
    int32_t turns;
};

struct Joiner {
    const std::vector<JoinPatch>& patches;
    const std::vector<ControlPoint>& points;
    std::vector<char> used;
    std::unordered_map<uint64_t, std::vector<int32_t>> by_corner;  // hash of a corner -> patches
};

uint32_t float_bits(float value) {
    value += 0.0f;  // -0 and +0 are equal and must meet in one bucket
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t corner_key(const ControlPoint& p) {
    uint64_t h = float_bits(p.x);
    h = h * 0x9E3779B97F4A7C15ull ^ float_bits(p.y);
    h = h * 0x9E3779B97F4A7C15ull ^ float_bits(p.z);
    return h;
}

bool same_point(const ControlPoint& a, const ControlPoint& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Point k (0..3) along a side of a placed patch: top and bottom left to
// right, left and right top to bottom.
const ControlPoint& side_point(const Joiner& joiner, const Placed& placed, Side side, int32_t k) {
    const JoinPatch& patch = joiner.patches[placed.patch];
    int32_t i = 0, j = 0;
    switch (side) {
        case TOP: i = 0, j = k; break;
        case BOTTOM: i = 3, j = k; break;
        case LEFT: i = k, j = 0; break;
        case RIGHT: i = k, j = 3; break;
    }
    return joiner.points[turned_point(patch, placed.turns, i, j)];
}

bool sides_meet(const Joiner& joiner, const Placed& a, Side a_side, const Placed& b, Side b_side) {
    bool collapsed = true;
    for (int32_t k = 0; k < 4; ++k) {
        if (!same_point(side_point(joiner, a, a_side, k), side_point(joiner, b, b_side, k)))
            return false;
        if (k > 0 && !same_point(side_point(joiner, a, a_side, k), side_point(joiner, a, a_side, 0)))
            collapsed = false;
    }
    return !collapsed;
}

Side opposite(Side side) {
    return Side((side + 2) % 4);
}

// An unused patch, turned, whose `opposite(side)` meets `from`'s `side`, and
// whose left side also meets `left` when there is one (a row below or above
// must line up with its own row too).
bool find_neighbour(Placed* found, const Joiner& joiner, const Placed& from, Side side,
                    const Placed* left, const std::vector<int32_t>& taken) {
    const ControlPoint& corner = side_point(joiner, from, side, 0);
    const auto bucket = joiner.by_corner.find(corner_key(corner));
    if (bucket == joiner.by_corner.end()) return false;
    for (const int32_t candidate : bucket->second) {
        if (joiner.used[candidate]) continue;
        bool is_taken = false;
        for (const int32_t t : taken) is_taken = is_taken || t == candidate;
        if (is_taken) continue;
        for (int32_t turns = 0; turns < 4; ++turns) {
            const Placed placed = {candidate, turns};
            if (!sides_meet(joiner, from, side, placed, opposite(side))) continue;
            if (left && !sides_meet(joiner, *left, RIGHT, placed, LEFT)) continue;
            *found = placed;
            return true;
        }
    }
    return false;
}

// A whole row beside `row` on `side` (TOP or BOTTOM), or false.
bool find_row(std::vector<Placed>* row_out, const Joiner& joiner, const std::vector<Placed>& row,
              Side side) {
    std::vector<int32_t> taken;
    row_out->clear();
    for (size_t c = 0; c < row.size(); ++c) {
        Placed next;
        const Placed* left = c > 0 ? &row_out->back() : nullptr;
        if (!find_neighbour(&next, joiner, row[c], side, left, taken)) return false;
        taken.push_back(next.patch);
        row_out->push_back(next);
    }
    return true;
}

void use_row(Joiner& joiner, const std::vector<Placed>& row) {
    for (const Placed& placed : row) joiner.used[placed.patch] = 1;
}

}  // namespace

int32_t turned_point(const JoinPatch& patch, int32_t turns, int32_t i, int32_t j) {
    switch (turns & 3) {
        case 0: return patch.points[i * 4 + j];
        case 1: return patch.points[j * 4 + (3 - i)];
        case 2: return patch.points[(3 - i) * 4 + (3 - j)];
        default: return patch.points[(3 - j) * 4 + i];
    }
}

void join_patches(std::vector<JoinedMesh>* meshes, const std::vector<JoinPatch>& patches,
                  const std::vector<ControlPoint>& points) {
    Joiner joiner = {patches, points, std::vector<char>(patches.size(), 0), {}};
    for (int32_t p = 0; p < (int32_t)patches.size(); ++p) {
        const int32_t corners[4] = {0, 3, 12, 15};
        for (int32_t c = 0; c < 4; ++c) {
            std::vector<int32_t>& bucket = joiner.by_corner[corner_key(points[patches[p].points[corners[c]]])];
            if (bucket.empty() || bucket.back() != p) bucket.push_back(p);
        }
    }

    meshes->clear();
    for (int32_t seed = 0; seed < (int32_t)patches.size(); ++seed) {
        if (joiner.used[seed]) continue;
        joiner.used[seed] = 1;
        std::deque<Placed> first_row = {{seed, 0}};
        Placed next;
        while (find_neighbour(&next, joiner, first_row.back(), RIGHT, nullptr, {})) {
            joiner.used[next.patch] = 1;
            first_row.push_back(next);
        }
        while (find_neighbour(&next, joiner, first_row.front(), LEFT, nullptr, {})) {
            joiner.used[next.patch] = 1;
            first_row.push_front(next);
        }
        std::deque<std::vector<Placed>> rows = {std::vector<Placed>(first_row.begin(), first_row.end())};
        std::vector<Placed> row;
        while (find_row(&row, joiner, rows.back(), BOTTOM)) {
            use_row(joiner, row);
            rows.push_back(row);
        }
        while (find_row(&row, joiner, rows.front(), TOP)) {
            use_row(joiner, row);
            rows.push_front(row);
        }

        JoinedMesh mesh;
        mesh.patch_columns = (int32_t)rows.front().size();
        mesh.patch_rows = (int32_t)rows.size();
        for (const std::vector<Placed>& r : rows) {
            for (const Placed& placed : r) {
                mesh.patches.push_back(placed.patch);
                mesh.turns.push_back(placed.turns);
            }
        }
        meshes->push_back(std::move(mesh));
    }
}

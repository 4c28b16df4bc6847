// Which patch edges of separate surfaces, and of a ring's two ends, are found
// to coincide.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

#include "tess/edge_links.h"
#include "tests/tess/barrel_fixture.h"

namespace {

class EdgeLinks : public ::testing::Test {
protected:
    void TearDown() override { release_surfaces(); }
};

// (first surface, second surface, reversed) of every link.
std::multiset<std::tuple<int, int, int>> pairs(const std::vector<EdgeLink>& links) {
    std::multiset<std::tuple<int, int, int>> out;
    for (const EdgeLink& l : links) out.insert({l.first_surface, l.second_surface, l.reversed});
    return out;
}

TEST_F(EdgeLinks, TheBarrelsSeamsSharedCircleAndCapRimAreLinkedButNotItsPole) {
    install_surface_set(make_barrel(4.0f, -60.0f));
    std::vector<EdgeLink> links;
    find_edge_links(links, surfaces, surface_count, 0);
    // Each ring's seam (1 patch row: one link), the shared circle against
    // the turned upper ring (4, reversed), the cap's rim on the lower ring's
    // bottom (4, same way). The cap's pole edges collapse and are left out.
    const std::multiset<std::tuple<int, int, int>> expected = {
        {BARREL_LOWER, BARREL_LOWER, 0}, {BARREL_UPPER, BARREL_UPPER, 0},
        {BARREL_CAP, BARREL_CAP, 0},     {BARREL_LOWER, BARREL_UPPER, 1},
        {BARREL_LOWER, BARREL_UPPER, 1}, {BARREL_LOWER, BARREL_UPPER, 1},
        {BARREL_LOWER, BARREL_UPPER, 1}, {BARREL_LOWER, BARREL_CAP, 0},
        {BARREL_LOWER, BARREL_CAP, 0},   {BARREL_LOWER, BARREL_CAP, 0},
        {BARREL_LOWER, BARREL_CAP, 0}};
    EXPECT_EQ(pairs(links), expected);
    for (size_t k = 1; k < links.size(); ++k)
        EXPECT_LE(links[k - 1].second_surface, links[k].second_surface);
    for (const EdgeLink& l : links) {
        EXPECT_EQ(edge_link_holds(l, surfaces, 0), 1);
        if (l.first_surface == BARREL_LOWER && l.second_surface == BARREL_UPPER) {
            // Lower patch k lies under upper patch 3 - k, top edge to top edge.
            EXPECT_EQ(l.first_edge, PATCH_EDGE_V1);
            EXPECT_EQ(l.second_edge, PATCH_EDGE_V1);
            EXPECT_EQ(l.first_patch + l.second_patch, 3);
        }
        if (l.first_surface == l.second_surface) {
            EXPECT_EQ(l.first_edge, PATCH_EDGE_U0);
            EXPECT_EQ(l.second_edge, PATCH_EDGE_U1);
        }
    }

    // An inner point of the shared circle moved (a drag, the waves): the
    // link through it no longer holds, the others still do.
    surfaces[BARREL_UPPER].control_points[3 * 13 + 12 - 4].z += 0.01f;
    int holding = 0;
    for (const EdgeLink& l : links) holding += edge_link_holds(l, surfaces, 0);
    EXPECT_EQ(holding, (int)links.size() - 1);
}

TEST_F(EdgeLinks, TheBsplineReadingLinksByTheThreeLinesTheEdgeCurveDependsOn) {
    // The barrel's rings share one row, not three: nothing coincides in the
    // B-spline reading. A ring repeating its first three columns closes.
    install_surface_set(make_barrel(4.0f, -60.0f));
    std::vector<EdgeLink> links;
    find_edge_links(links, surfaces, surface_count, 1);
    EXPECT_TRUE(links.empty());

    install_surface_set({make_periodic_ring(4.0f)});
    find_edge_links(links, surfaces, surface_count, 1);
    ASSERT_EQ(links.size(), 2u);  // one per patch row
    for (const EdgeLink& l : links) {
        EXPECT_EQ(l.first_edge, PATCH_EDGE_U0);
        EXPECT_EQ(l.second_edge, PATCH_EDGE_U1);
        EXPECT_EQ(l.second_patch - l.first_patch, 3);
        EXPECT_EQ(l.reversed, 0);
        EXPECT_EQ(edge_link_holds(l, surfaces, 1), 1);
    }
    // Its Bezier reading uses columns 0 to 6, whose ends differ.
    find_edge_links(links, surfaces, surface_count, 0);
    EXPECT_TRUE(links.empty());
}

}  // namespace

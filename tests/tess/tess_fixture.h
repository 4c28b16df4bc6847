// A frame as at start-up (640 x 480, eye at world (0, 0, 10) looking along
// +y, world scale (20, 20, 10)), and control meshes built in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "surface/patch.h"
#include "surface/surface.h"
#include "tests/tess/fake_rast.h"

// A surface whose arrays live as long as the record.
struct TestSurface {
    Surface surface{};
    std::vector<ControlPoint> points;
    std::vector<Vector> normals;
    std::vector<Patch> patches;
};

// columns x rows points from point(column, row); control normals computed.
void make_surface(TestSurface& out, int32_t columns, int32_t rows,
                  const std::function<ControlPoint(int32_t, int32_t)>& point);

// The eye sits at (0, 0, 1) in surface coordinates. A flat wall facing the
// eye at depth y, spanning x and z from -half to half around (0, y, 1).
void make_wall(TestSurface& out, int32_t columns, int32_t rows, float y, float half);

class TessFrame : public ::testing::Test {
protected:
    void SetUp() override;
};

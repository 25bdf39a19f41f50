// FindPath: the path array it writes, its failures (which leave the path array as it was), bad input, costs
// that cannot be costs, the normalisation, and the planner's pool and open list running out.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "path/path_planner.h"
#include "path_grids.h"
#include "text/values_runtime_error.h"

namespace {

FloatArray Grid(int32_t width, int32_t height, const std::vector<float>& rows) {
    FloatArray costs;
    costs.DimArray(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) costs(x, y) = rows[x + width * y];
    return costs;
}

FloatArray Uniform(int32_t width, int32_t height, float value) {
    return Grid(width, height, std::vector<float>(static_cast<size_t>(width) * height, value));
}

// A path array holding something of its own, to show that a failed search leaves it alone.
FloatArray PreviousPath() {
    FloatArray path;
    path.FillArray({7.0f, 8.0f, 9.0f});
    return path;
}

void ExpectUntouched(const FloatArray& path) {
    EXPECT_EQ(path.rank, 1);
    EXPECT_EQ(path.dim0, 3);
    EXPECT_EQ(path.dim1, 0);
    ASSERT_GE(path.capacity, 3);
    EXPECT_EQ(path.elements[0], 7.0f);
    EXPECT_EQ(path.elements[1], 8.0f);
    EXPECT_EQ(path.elements[2], 9.0f);
}

bool Adjacent(const Point& a, const Point& b) {
    return std::abs(a.first - b.first) + std::abs(a.second - b.second) == 1;
}

PlannerSettings SettingsFor(const FloatArray& costs, int32_t sx, int32_t sy, int32_t gx, int32_t gy, float weight) {
    PlannerSettings settings;
    settings.width = costs.dim0;
    settings.height = costs.dim1;
    settings.costs = costs.elements;
    settings.start_x = sx;
    settings.start_y = sy;
    settings.goal_x = gx;
    settings.goal_y = gy;
    settings.weight = weight;
    return settings;
}

TEST(FindPath, WritesThePathStartFirstAsRowsOfXAndY) {
    // A corridor that winds: the only path.
    const FloatArray costs = Grid(4, 3, {1, 1, 1, 0,   //
                                         0, 0, 1, 0,   //
                                         5, 1, 1, 0});
    FloatArray path = PreviousPath();
    ASSERT_EQ(FindPath(costs, path, 0.5f, 0, 0, 0, 2), 7);
    ASSERT_EQ(path.rank, 2);
    ASSERT_EQ(path.dim0, 7);
    ASSERT_EQ(path.dim1, 2);
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}}));
    // The x values come first in the block, then the y values: path(k, 1) is the k-th y.
    EXPECT_EQ(path.elements[1], 1.0f);
    EXPECT_EQ(path.elements[7 + 4], 2.0f);

    // Integer arrays on either side give the same points.
    IntArray int_costs;
    int_costs.DimArray(4, 3);
    for (int32_t i = 0; i < 12; ++i) int_costs.elements[i] = static_cast<int32_t>(costs.elements[i]);
    IntArray int_path;
    ASSERT_EQ(FindPath(int_costs, int_path, 0.5f, 0, 0, 0, 2), 7);
    EXPECT_EQ(PointsOf(int_path), PointsOf(path));
    ASSERT_EQ(FindPath(costs, int_path, 0.5f, 0, 2, 0, 0), 7);
    EXPECT_EQ(PointsOf(int_path), (Points{{0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST(FindPath, AmongEqualKeysTheEarlierEntryIsTakenFirst) {
    // On a uniform 3 x 3 grid with weight 0, (1, 0) enters the open list before (0, 1), so the search walks
    // right first; taking the later of two equal keys would walk down first.
    FloatArray path;
    ASSERT_EQ(FindPath(Uniform(3, 3, 1.0f), path, 0.0f, 0, 0, 2, 2), 5);
    EXPECT_EQ(PointsOf(path), (Points{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}));
    // From the other corner the first neighbour looked at is the one above.
    ASSERT_EQ(FindPath(Uniform(3, 3, 1.0f), path, 0.0f, 2, 2, 0, 0), 5);
    EXPECT_EQ(PointsOf(path), (Points{{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}}));
}

TEST(FindPath, WeightZeroOnAUniformGridTakesTheFewestSteps) {
    struct Case {
        int32_t width, height, sx, sy, gx, gy;
    };
    const Case cases[] = {{10, 10, 0, 0, 9, 9}, {10, 10, 9, 0, 0, 9}, {17, 5, 3, 4, 15, 0},
                          {1, 30, 0, 29, 0, 0},  {30, 1, 0, 0, 29, 0}, {12, 12, 6, 6, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        FloatArray path;
        const int32_t steps = std::abs(c.gx - c.sx) + std::abs(c.gy - c.sy);
        ASSERT_EQ(FindPath(Uniform(c.width, c.height, 4.0f), path, 0.0f, c.sx, c.sy, c.gx, c.gy), steps + 1);
        const Points points = PointsOf(path);
        EXPECT_EQ(points.front(), Point(c.sx, c.sy));
        EXPECT_EQ(points.back(), Point(c.gx, c.gy));
        for (size_t k = 1; k < points.size(); ++k) EXPECT_TRUE(Adjacent(points[k - 1], points[k])) << k;
    }
}

TEST(FindPath, LongAndWideGridsPlaceEveryCellRight) {
    // Rows far wider than any screen: the planner finds a cell's row without a divide instruction, and a
    // wrong row would send the path through the wrong cells.
    struct Case {
        int32_t width, height, sx, sy, gx, gy;
    };
    const Case cases[] = {{100000, 1, 0, 0, 99999, 0}, {1, 100000, 0, 99999, 0, 0}, {65537, 3, 65536, 0, 0, 2},
                          {3, 65537, 2, 0, 0, 65536}, {1025, 1023, 1024, 0, 0, 1022}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Everything blocked but a corridor along the first row or column and then along the last.
        FloatArray costs;
        costs.DimArray(c.width, c.height);
        for (int32_t x = 0; x < c.width; ++x) costs.elements[x + c.width * c.sy] = 3.0f;
        for (int32_t y = 0; y < c.height; ++y) costs.elements[c.gx + c.width * y] = 3.0f;
        FloatArray path;
        const int32_t steps = std::abs(c.gx - c.sx) + std::abs(c.gy - c.sy);
        ASSERT_EQ(FindPath(costs, path, 0.5f, c.sx, c.sy, c.gx, c.gy), steps + 1);
        const Points points = PointsOf(path);
        ASSERT_EQ(points.size(), static_cast<size_t>(steps + 1));
        for (size_t k = 0; k < points.size(); ++k) {
            ASSERT_TRUE(points[k].second == c.sy || points[k].first == c.gx) << k;
            if (k > 0) {
                ASSERT_TRUE(Adjacent(points[k - 1], points[k])) << k;
            }
        }
        EXPECT_EQ(points.front(), Point(c.sx, c.sy));
        EXPECT_EQ(points.back(), Point(c.gx, c.gy));
    }
}

TEST(FindPath, FailsWithoutTouchingThePathArray) {
    struct Case {
        const char* name;
        FloatArray costs;
        int32_t sx, sy, gx, gy;
    };
    const Case cases[] = {
        {"all cells 0", Uniform(4, 4, 0.0f), 0, 0, 3, 3},
        {"all cells negative", Uniform(4, 4, -2.5f), 0, 0, 3, 3},
        {"0 and negative cells", Grid(2, 2, {0, -1, -7, 0}), 0, 0, 1, 1},
        {"start equal to goal", Uniform(4, 4, 1.0f), 2, 1, 2, 1},
        {"walled-in start", Grid(3, 3, {1, 0, 1, 0, 1, 0, 1, 0, 1}), 1, 1, 0, 0},
        {"walled-in goal", Grid(3, 3, {1, 0, 1, 0, 1, 0, 1, 0, 1}), 0, 0, 1, 1},
        {"blocked goal", Grid(3, 1, {1, 1, 0}), 0, 0, 2, 0},
        {"only route through NaN", Grid(3, 1, {1, std::nanf(""), 1}), 0, 0, 2, 0},
        {"only route through +inf", Grid(3, 1, {1, std::numeric_limits<float>::infinity(), 1}), 0, 0, 2, 0},
        {"only route through -inf", Grid(3, 1, {1, -std::numeric_limits<float>::infinity(), 1}), 0, 0, 2, 0},
        {"start left of the grid", Uniform(4, 3, 1.0f), -1, 0, 3, 2},
        {"start right of the grid", Uniform(4, 3, 1.0f), 4, 0, 3, 2},
        {"start above the grid", Uniform(4, 3, 1.0f), 0, -1, 3, 2},
        {"start below the grid", Uniform(4, 3, 1.0f), 0, 3, 3, 2},
        {"goal left of the grid", Uniform(4, 3, 1.0f), 0, 0, -1, 2},
        {"goal right of the grid", Uniform(4, 3, 1.0f), 0, 0, 4, 2},
        {"goal above the grid", Uniform(4, 3, 1.0f), 0, 0, 3, -1},
        {"goal below the grid", Uniform(4, 3, 1.0f), 0, 0, 3, 3},
        {"start far outside", Uniform(4, 3, 1.0f), INT32_MIN, INT32_MAX, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FloatArray path = PreviousPath();
        EXPECT_EQ(FindPath(c.costs, path, 0.5f, c.sx, c.sy, c.gx, c.gy), 0);
        ExpectUntouched(path);
    }
}

TEST(FindPath, RefusesCostArraysThatAreNotAGrid) {
    FloatArray never_dimensioned;
    FloatArray one_dimension;
    one_dimension.DimArray(9);
    FloatArray three_dimensions;
    three_dimensions.DimArray(3, 3, 1);
    FloatArray no_columns;
    no_columns.DimArray(0, 5);
    FloatArray negative_rows;
    negative_rows.DimArray(3, -2);
    const std::pair<const char*, const FloatArray*> cases[] = {
        {"never dimensioned", &never_dimensioned}, {"one dimension", &one_dimension},
        {"three dimensions", &three_dimensions},   {"width 0", &no_columns},
        {"negative height", &negative_rows},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (float& value : const_cast<FloatArray*>(c.second)->inline_elements) value = 1.0f;
        FloatArray path = PreviousPath();
        EXPECT_EQ(FindPath(*c.second, path, 0.5f, 0, 0, 1, 0), 0);
        ExpectUntouched(path);
    }

    // Dimensions whose product overflows, or outgrows the block the array holds, are never read through.
    FloatArray forged = Uniform(4, 4, 1.0f);
    const int32_t real_dim0 = forged.dim0, real_dim1 = forged.dim1;
    const std::pair<int32_t, int32_t> forged_dims[] = {{65536, 65536}, {INT32_MAX, 2}, {5, 5}, {4, 7}};
    for (const auto& dims : forged_dims) {
        SCOPED_TRACE(std::to_string(dims.first) + " x " + std::to_string(dims.second));
        forged.dim0 = dims.first;
        forged.dim1 = dims.second;
        FloatArray path = PreviousPath();
        EXPECT_EQ(FindPath(forged, path, 0.5f, 0, 0, 3, 3), 0);
        ExpectUntouched(path);
        IntArray int_costs;
        int_costs.DimArray(4, 4);
        int_costs.dim0 = dims.first;
        int_costs.dim1 = dims.second;
        EXPECT_EQ(FindPath(int_costs, path, 0.5f, 0, 0, 3, 3), 0);
        ExpectUntouched(path);
        int_costs.dim0 = 4;
        int_costs.dim1 = 4;
    }
    forged.dim0 = real_dim0;
    forged.dim1 = real_dim1;
}

TEST(FindPath, TheCostsAndThePathMayBeOneArray) {
    FloatArray grid = Uniform(5, 1, 2.0f);
    ASSERT_EQ(FindPath(grid, grid, 0.5f, 0, 0, 4, 0), 5);
    EXPECT_EQ(PointsOf(grid), (Points{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}));
}

TEST(PlannerCosts, CostsNormaliseToOnePlusCostOverTheLargest) {
    // Costs 1 and 3 become 1.3333334 and 2.0 exactly as single-precision 1 + c/M gives them; the step into
    // the start is never paid.
    struct Case {
        std::vector<float> row;
        float cost;
    };
    const float third = 1.0f + 1.0f / 3.0f;
    const Case cases[] = {
        {{3, 1}, third},
        {{1, 3}, 2.0f},
        {{1, 3, 1}, 2.0f + third},
        {{3, 1, 3, 1}, third + 2.0f + third},
        {{0.5f, 0.25f, 1e-30f}, (1.0f + 0.25f / 0.5f) + (1.0f + 1e-30f / 0.5f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row.size());
        const FloatArray costs = Grid(static_cast<int32_t>(c.row.size()), 1, c.row);
        AStarPlanner planner;
        ASSERT_TRUE(planner.Configure(SettingsFor(costs, 0, 0, costs.dim0 - 1, 0, 0.5f)));
        planner.Reset();
        ASSERT_TRUE(planner.Search());
        uint32_t got, want;
        const float result = planner.ResultCost();
        memcpy(&got, &result, 4);
        memcpy(&want, &c.cost, 4);
        EXPECT_EQ(got, want) << result << " against " << c.cost;
    }
}

TEST(PlannerCosts, NaNAndInfinitiesAreBlockedAndNeverTheLargestCost) {
    // A grid of 2s with one odd cell off the route: the route costs 2 * (1 + 2/2) = 4 whatever the odd cell
    // holds, as long as it counts as blocked. Had an infinity counted as the largest cost, every step would
    // cost 1 + 2/inf = 1.
    const float odd_values[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.0f};
    for (float odd : odd_values) {
        SCOPED_TRACE(odd);
        const FloatArray costs = Grid(3, 2, {2, 2, 2, 2, 2, odd});
        AStarPlanner planner;
        ASSERT_TRUE(planner.Configure(SettingsFor(costs, 0, 0, 2, 0, 0.0f)));
        EXPECT_EQ(planner.MaxCost(), 2.0f);
        planner.Reset();
        ASSERT_TRUE(planner.Search());
        EXPECT_EQ(planner.ResultCost(), 4.0f);
    }
    // A grid whose only positive values are NaN and infinities has no passable cell.
    const FloatArray costs = Grid(3, 1, {std::nanf(""), std::numeric_limits<float>::infinity(), 0});
    AStarPlanner planner;
    EXPECT_FALSE(planner.Configure(SettingsFor(costs, 0, 0, 2, 0, 0.5f)));
    EXPECT_EQ(planner.AllocatedBytes(), 0u);
}

TEST(PlannerLimits, ARunOutPoolOrOpenListEndsTheSearchWithoutAPath) {
    // A 6 x 6 grid from corner to corner needs more than a handful of nodes, and its open list holds several
    // at once.
    const FloatArray costs = Uniform(6, 6, 1.0f);
    struct Case {
        int32_t pool, open;
        bool found;
    };
    const Case cases[] = {{1, 0, false}, {2, 0, false}, {10, 0, false}, {0, 1, false},
                          {0, 2, false}, {0, 0, true},  {36, 36, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pool " + std::to_string(c.pool) + ", open list " + std::to_string(c.open));
        PlannerSettings settings = SettingsFor(costs, 0, 0, 5, 5, 0.0f);
        settings.node_pool_size = c.pool;
        settings.open_list_capacity = c.open;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Configure(settings));
        planner.Reset();
        EXPECT_EQ(planner.Search(), c.found);
        EXPECT_EQ(planner.PathLength(), c.found ? 11 : 0);
    }
}

TEST(PlannerLimits, ASecondSearchAfterResetRepeatsTheFirst) {
    RandomGrid grid = MakeRandomGrid(11, 40, CostKind::kFewValues);
    const FloatArray costs = CostArray(grid);
    AStarPlanner planner;
    ASSERT_TRUE(planner.Configure(SettingsFor(costs, grid.start_x, grid.start_y, grid.goal_x, grid.goal_y, 0.25f)));
    planner.Reset();
    const bool found = planner.Search();
    const int32_t length = planner.PathLength();
    const int64_t expanded = planner.ExpandedNodes();
    EXPECT_GT(expanded, 1);
    planner.Reset();
    EXPECT_EQ(planner.Search(), found);
    EXPECT_EQ(planner.PathLength(), length);
    EXPECT_EQ(planner.ExpandedNodes(), expanded);
    planner.Release();
    planner.Release();
    EXPECT_EQ(planner.AllocatedBytes(), 0u);
    EXPECT_FALSE(planner.Search());
}

TEST(PlannerLimits, MemoryThatIsNotThereIsRuntimeError7) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator ends the process itself when memory runs out";
#else
    if (!AddressSpaceLimitsApply()) GTEST_SKIP() << "address-space limits are not applied here (qemu-user)";
    // Within a child limited to 512 MiB of address space: a 8192 x 4096 grid (128 MiB) fits, the planner's
    // nodes and open list for it do not.
    EXPECT_RUNTIME_ERROR(kErrorChannelNumberOrAllocation, [] {
        rlimit limit = {512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &limit);
        FloatArray costs;
        costs.DimArray(8192, 4096);
        costs(8191, 4095) = 1.0f;
        FloatArray path;
        FindPath(costs, path, 0.5f, 0, 0, 8191, 4095);
    }());
#endif
}

}  // namespace

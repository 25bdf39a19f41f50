// Grids for the planner tests: random cost grids made from a seed, and reading a path array back as points.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "text/arrays.h"

using Point = std::pair<int32_t, int32_t>;
using Points = std::vector<Point>;

// A grid of raw cell costs with a start and a goal.
struct RandomGrid {
    int32_t width = 0, height = 0;
    std::vector<float> costs;   // cell (x, y) at x + width*y; 0 or below is blocked
    int32_t start_x = 0, start_y = 0, goal_x = 0, goal_y = 0;
    std::string description;
};

enum class CostKind {
    kFewValues,     // costs from {1, 2, 3}: many equal keys, so ties decide the path
    kSmallIntegers, // 1..10
    kDyadic,        // 1..16 with 16 present: 1 + c/16 is exact, and so is every sum along a path
    kAnyFloat,      // random positive floats over a wide range
};

inline RandomGrid MakeRandomGrid(uint32_t seed, int32_t max_side, CostKind kind) {
    std::mt19937 random(seed);
    auto uniform = [&](int32_t low, int32_t high) { return std::uniform_int_distribution<int32_t>(low, high)(random); };
    RandomGrid grid;
    grid.width = uniform(1, max_side);
    grid.height = uniform(grid.width == 1 ? 2 : 1, max_side);
    const int32_t blocked_percent = uniform(0, 40);
    grid.costs.resize(static_cast<size_t>(grid.width) * grid.height);
    for (float& cost : grid.costs) {
        switch (kind) {
            case CostKind::kFewValues: cost = static_cast<float>(uniform(1, 3)); break;
            case CostKind::kSmallIntegers: cost = static_cast<float>(uniform(1, 10)); break;
            case CostKind::kDyadic: cost = static_cast<float>(uniform(1, 16)); break;
            case CostKind::kAnyFloat: cost = std::uniform_real_distribution<float>(0.01f, 1000.0f)(random); break;
        }
        if (uniform(0, 99) < blocked_percent) cost = uniform(0, 1) ? 0.0f : -1.0f;
    }
    if (kind == CostKind::kDyadic) grid.costs[uniform(0, static_cast<int32_t>(grid.costs.size()) - 1)] = 16.0f;
    do {
        grid.start_x = uniform(0, grid.width - 1);
        grid.start_y = uniform(0, grid.height - 1);
        grid.goal_x = uniform(0, grid.width - 1);
        grid.goal_y = uniform(0, grid.height - 1);
    } while (grid.start_x == grid.goal_x && grid.start_y == grid.goal_y);
    // Mostly a passable goal, so that most searches find a path; now and then a blocked one.
    float& goal = grid.costs[grid.goal_x + grid.width * grid.goal_y];
    if (goal <= 0.0f && uniform(0, 9) != 0) goal = kind == CostKind::kDyadic ? 16.0f : 1.0f;
    grid.description = "seed " + std::to_string(seed) + ", " + std::to_string(grid.width) + " x " +
                       std::to_string(grid.height) + ", " + std::to_string(blocked_percent) + "% blocked, (" +
                       std::to_string(grid.start_x) + ", " + std::to_string(grid.start_y) + ") to (" +
                       std::to_string(grid.goal_x) + ", " + std::to_string(grid.goal_y) + ")";
    return grid;
}

inline FloatArray CostArray(const RandomGrid& grid) {
    FloatArray costs;
    costs.DimArray(grid.width, grid.height);
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x) costs(x, y) = grid.costs[x + grid.width * y];
    return costs;
}

// The points of an (n, 2) path array. Read through the block, not through element access: a wrong shape must
// fail the test, not end the test program with a runtime error.
template <typename Element>
Points PointsOf(const NumArray<Element>& path) {
    Points points;
    if (path.rank != 2 || path.dim1 != 2 || path.stride1 != path.dim0) {
        ADD_FAILURE() << "not an (n, 2) array: rank " << path.rank << ", " << path.dim0 << " x " << path.dim1;
        return points;
    }
    for (int32_t k = 0; k < path.dim0; ++k)
        points.emplace_back(static_cast<int32_t>(path.elements[k]), static_cast<int32_t>(path.elements[k + path.stride1]));
    return points;
}

// The planner against the literal algorithm (sorted ring buffer, linear scan, chained hash) on random grids:
// the same paths point by point, the same costs to the bit, the same number of expanded nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "literal_planner.h"
#include "path/path_planner.h"
#include "path_grids.h"

namespace {

// What one planner run reports; ExpectSameOutcome compares all four fields, so a run that fails
// Configure compares as not found, with an empty path, zero cost bits and zero expanded nodes.
struct Outcome {
    bool found = false;
    Points path;
    // The cost is kept as its bit pattern so that equality is exact: costs differing only in the
    // last bit, or 0 and -0, count as different.
    uint32_t cost_bits = 0;
    int64_t expanded = 0;
};

// Copying the four bytes with memcpy reads the float's representation without breaking C++
// aliasing rules.
uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

struct SearchOptions {
    float weight = 0.5f;
    bool allow_diagonal = false;
    bool diagonal_sqrt2 = true;
    int32_t node_pool_size = 0;
    int32_t open_list_capacity = 0;
    // Only RunPlanner applies this; the literal planner has no such setting, so its result is the
    // reference for every starting number.
    uint32_t first_insertion_number = 0;
};

// Both planners take settings of the same shape: the grid's corners and costs and the search's options.
template <class Settings>
Settings SettingsFor(const RandomGrid& grid, const SearchOptions& options) {
    Settings settings;
    settings.start_x = grid.start_x;
    settings.start_y = grid.start_y;
    settings.goal_x = grid.goal_x;
    settings.goal_y = grid.goal_y;
    settings.weight = options.weight;
    settings.allow_diagonal = options.allow_diagonal;
    settings.diagonal_sqrt2 = options.diagonal_sqrt2;
    settings.width = grid.width;
    settings.height = grid.height;
    settings.costs = grid.costs.data();
    settings.node_pool_size = options.node_pool_size;
    settings.open_list_capacity = options.open_list_capacity;
    return settings;
}

Outcome RunLiteral(const RandomGrid& grid, const SearchOptions& options) {
    const LiteralSettings settings = SettingsFor<LiteralSettings>(grid, options);
    LiteralPlanner planner;
    Outcome outcome;
    if (!planner.Configure(settings)) return outcome;
    planner.Reset();
    outcome.found = planner.Search();
    // Expanded nodes are recorded even when no path is found, so a failed search must also stop
    // after the same number of expansions.
    outcome.expanded = planner.Expanded();
    if (outcome.found) {
        outcome.path = planner.Path();
        outcome.cost_bits = Bits(planner.ResultCost());
    }
    return outcome;
}

Outcome RunPlanner(const RandomGrid& grid, const SearchOptions& options) {
    const PlannerSettings settings = SettingsFor<PlannerSettings>(grid, options);
    AStarPlanner planner;
    Outcome outcome;
    if (!planner.Configure(settings)) return outcome;
    // The starting insertion number is set after Configure and before Reset and Search.
    planner.SetNextInsertionNumber(options.first_insertion_number);
    planner.Reset();
    outcome.found = planner.Search();
    outcome.expanded = planner.ExpandedNodes();
    if (outcome.found) {
        // The path comes back as two parallel coordinate arrays of PathLength entries; they are
        // zipped into points so they can be compared with the literal planner's path.
        std::vector<int32_t> xs(planner.PathLength()), ys(planner.PathLength());
        planner.WritePath(xs.data(), ys.data());
        for (size_t k = 0; k < xs.size(); ++k) outcome.path.emplace_back(xs[k], ys[k]);
        outcome.cost_bits = Bits(planner.ResultCost());
    }
    return outcome;
}

// EXPECT rather than ASSERT, so every differing field of one case is reported, not just the first.
void ExpectSameOutcome(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.found, want.found);
    EXPECT_EQ(got.path, want.path);
    EXPECT_EQ(got.cost_bits, want.cost_bits);
    EXPECT_EQ(got.expanded, want.expanded);
}

// Weights outside 0..1 are clamped; NaN counts as 0, which the literal algorithm is handed directly.
const std::pair<float, float> kWeights[] = {{0.0f, 0.0f},  {0.25f, 0.25f}, {0.5f, 0.5f},      {1.0f, 1.0f},
                                            {-0.5f, -0.5f}, {1.7f, 1.7f},  {std::nanf(""), 0.0f}};

TEST(LiteralSameness, FindPathFindsTheLiteralAlgorithmsPathsOnRandomGrids) {
    const CostKind kinds[] = {CostKind::kFewValues, CostKind::kSmallIntegers, CostKind::kAnyFloat};
    int found = 0, searches = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        // seed % 3 cycles the cost kinds: seed 1 gives kSmallIntegers, 2 gives kAnyFloat, 3 gives
        // kFewValues.
        const RandomGrid grid = MakeRandomGrid(seed, 64, kinds[seed % 3]);
        const FloatArray costs = CostArray(grid);
        for (const auto& weight : kWeights) {
            SCOPED_TRACE(grid.description + ", weight " + std::to_string(weight.first));
            SearchOptions options;
            // The literal algorithm gets the already clamped weight (the pair's second value);
            // FindPath and AStarPlanner later get the raw one.
            options.weight = weight.second;
            const Outcome want = RunLiteral(grid, options);
            FloatArray path;
            const int32_t count =
                FindPath(costs, path, weight.first, grid.start_x, grid.start_y, grid.goal_x, grid.goal_y);
            // When no path exists the literal path is empty, so FindPath must then return a count
            // of exactly 0.
            ASSERT_EQ(count, static_cast<int32_t>(want.path.size()));
            if (count > 0) {
                ASSERT_EQ(PointsOf(path), want.path);
            }
            options.weight = weight.first;
            ExpectSameOutcome(RunPlanner(grid, options), want);
            found += want.found;
            ++searches;
        }
    }
    // The grids must exercise both outcomes, and mostly find paths.
    EXPECT_GT(found, searches * 6 / 10);
    // With 300 seeds and 7 weights there are 2100 searches: more than 1260 must find a path, and
    // at least one must fail.
    EXPECT_LT(found, searches);
}

TEST(LiteralSameness, LargerGridsLikeTheBenchmarksGiveTheSamePaths) {
    // Costs 1..10 with a fifth of the cells blocked, corner to corner, as the benchmarks search them.
    for (const int32_t side : {128, 256}) {
        // Seeding with the side makes each grid size the same grid on every run.
        std::mt19937 random(static_cast<uint32_t>(side));
        std::uniform_int_distribution<int32_t> cost(1, 10), percent(0, 99);
        RandomGrid grid;
        grid.width = grid.height = side;
        grid.costs.resize(static_cast<size_t>(side) * side);
        // A draw below 20 out of 0..99 blocks the cell, so about a fifth of the cells get cost 0.
        for (float& c : grid.costs) c = percent(random) < 20 ? 0.0f : static_cast<float>(cost(random));
        // The start keeps its default (0, 0) and the goal is the last cell, so setting the first
        // and last costs to 1 keeps both ends passable.
        grid.costs.front() = grid.costs.back() = 1.0f;
        grid.goal_x = grid.goal_y = side - 1;
        for (float weight : {0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(std::to_string(side) + " x " + std::to_string(side) + ", weight " + std::to_string(weight));
            SearchOptions options;
            options.weight = weight;
            const Outcome want = RunLiteral(grid, options);
            // The seeds give connected grids, so each of these searches is expected to find the
            // goal.
            EXPECT_TRUE(want.found);
            ExpectSameOutcome(RunPlanner(grid, options), want);
        }
    }
}

TEST(LiteralSameness, DiagonalMovesExpandInTheSameOrder) {
    for (uint32_t seed = 1000; seed < 1120; ++seed) {
        // Odd seeds use costs from {1, 2, 3} and even seeds use arbitrary floats, giving 120 grids
        // × 2 diagonal costs × 3 weights = 720 comparisons.
        const RandomGrid grid = MakeRandomGrid(seed, 48, seed % 2 ? CostKind::kFewValues : CostKind::kAnyFloat);
        for (bool sqrt2 : {true, false}) {
            for (float weight : {0.0f, 0.5f, 1.0f}) {
                SCOPED_TRACE(grid.description + (sqrt2 ? ", diagonal 1.41421" : ", diagonal 1") + ", weight " +
                             std::to_string(weight));
                SearchOptions options;
                options.weight = weight;
                options.allow_diagonal = true;
                options.diagonal_sqrt2 = sqrt2;
                ExpectSameOutcome(RunPlanner(grid, options), RunLiteral(grid, options));
            }
        }
    }
}

TEST(LiteralSameness, InsertionNumbersRunningOutKeepTheOrder) {
    // The open list numbers its entries afresh when the 32-bit insertion numbers run out mid-search.
    for (uint32_t seed = 3000; seed < 3060; ++seed) {
        const RandomGrid grid = MakeRandomGrid(seed, 40, CostKind::kFewValues);
        for (uint32_t left : {1u, 7u, 100u}) {
            SCOPED_TRACE(grid.description + ", " + std::to_string(left) + " numbers left");
            SearchOptions options;
            options.weight = seed % 2 ? 1.0f : 0.25f;
            // Starting at UINT32_MAX - left runs the numbering out after a few insertions; with
            // left 1 the start is 4294967294.
            options.first_insertion_number = UINT32_MAX - left;
            ExpectSameOutcome(RunPlanner(grid, options), RunLiteral(grid, options));
        }
    }
}

TEST(LiteralSameness, ASmallPoolOrOpenListRunsOutAtTheSameStep) {
    // The generator has a fixed seed, so the pool and open-list sizes drawn for each grid repeat
    // from run to run.
    std::mt19937 random(77);
    int failed = 0, runs = 0;
    for (uint32_t seed = 2000; seed < 2150; ++seed) {
        const RandomGrid grid = MakeRandomGrid(seed, 32, CostKind::kFewValues);
        const int32_t cells = grid.width * grid.height;
        SearchOptions options;
        options.weight = seed % 2 ? 0.5f : 0.0f;
        // A pool can be as small as one node or as large as the number of cells.
        options.node_pool_size = std::uniform_int_distribution<int32_t>(1, cells)(random);
        options.open_list_capacity = std::uniform_int_distribution<int32_t>(1, 40)(random);
        SCOPED_TRACE(grid.description + ", pool " + std::to_string(options.node_pool_size) + ", open list " +
                     std::to_string(options.open_list_capacity));
        const Outcome want = RunLiteral(grid, options);
        ExpectSameOutcome(RunPlanner(grid, options), want);
        // SearchOptions{options.weight} sets only the weight and leaves the pool size and
        // open-list capacity at 0; the case counts when the limited search fails but that run
        // finds the goal.
        failed += !want.found && RunLiteral(grid, SearchOptions{options.weight}).found;
        ++runs;
    }
    // Some of the searches must have run out where a full-size pool and list would have found the goal.
    EXPECT_GT(failed, runs / 10);
}

}  // namespace

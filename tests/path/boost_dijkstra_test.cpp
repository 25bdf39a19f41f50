// The planner with weight 0 against a shortest-path search nobody here wrote: the Boost Graph Library's
// dijkstra_shortest_paths over the same grid, each move costing the normalised cost of the cell it enters.
#include <gtest/gtest.h>

#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "path/path_planner.h"
#include "path_grids.h"

namespace {

struct EdgeCost {
    double cost;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;

bool Passable(float raw) { return raw > 0.0f && raw <= FLT_MAX; }

// The cost of entering each cell as the planner's normalisation gives it in single precision; -1 when blocked.
std::vector<float> NormalisedCosts(const RandomGrid& grid) {
    float largest = 0.0f;
    for (float raw : grid.costs)
        if (Passable(raw) && raw > largest) largest = raw;
    std::vector<float> costs(grid.costs.size(), -1.0f);
    for (size_t cell = 0; cell < costs.size(); ++cell)
        if (Passable(grid.costs[cell])) costs[cell] = 1.0f + grid.costs[cell] / largest;
    return costs;
}

// The cheapest cost from start to goal, or infinity when the goal cannot be reached.
double BoostShortestCost(const RandomGrid& grid, const std::vector<float>& costs) {
    std::vector<std::pair<size_t, size_t>> edges;
    std::vector<EdgeCost> edge_costs;
    for (int32_t y = 0; y < grid.height; ++y)
        for (int32_t x = 0; x < grid.width; ++x) {
            const std::pair<int32_t, int32_t> moves[] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
            for (const auto& move : moves) {
                const int32_t nx = x + move.first, ny = y + move.second;
                if (nx < 0 || nx >= grid.width || ny < 0 || ny >= grid.height) continue;
                const size_t next = static_cast<size_t>(nx + grid.width * ny);
                if (costs[next] < 0.0f) continue;
                edges.emplace_back(static_cast<size_t>(x + grid.width * y), next);
                edge_costs.push_back({costs[next]});
            }
        }
    const Graph graph(boost::edges_are_sorted, edges.begin(), edges.end(), edge_costs.begin(), costs.size());
    std::vector<double> distance(costs.size());
    const size_t start = static_cast<size_t>(grid.start_x + grid.width * grid.start_y);
    boost::dijkstra_shortest_paths(graph, start,
                                   boost::weight_map(boost::get(&EdgeCost::cost, graph))
                                       .distance_map(boost::make_iterator_property_map(
                                           distance.begin(), boost::get(boost::vertex_index, graph))));
    const double result = distance[static_cast<size_t>(grid.goal_x + grid.width * grid.goal_y)];
    return result >= std::numeric_limits<double>::max() ? std::numeric_limits<double>::infinity() : result;
}

// The cost of a path found by FindPath, summed in double, after checking that it is a path at all.
double CostOfPath(const RandomGrid& grid, const std::vector<float>& costs, const Points& points) {
    EXPECT_EQ(points.front(), Point(grid.start_x, grid.start_y));
    EXPECT_EQ(points.back(), Point(grid.goal_x, grid.goal_y));
    double total = 0.0;
    for (size_t k = 1; k < points.size(); ++k) {
        const Point& a = points[k - 1];
        const Point& b = points[k];
        EXPECT_EQ(std::abs(a.first - b.first) + std::abs(a.second - b.second), 1) << "step " << k;
        const float cost = costs[b.first + grid.width * b.second];
        EXPECT_GT(cost, 0.0f) << "step " << k << " enters a blocked cell";
        total += cost;
    }
    return total;
}

void CompareWithBoost(CostKind kind, uint32_t first_seed, double relative_tolerance) {
    int reached = 0, unreachable = 0;
    for (uint32_t seed = first_seed; seed < first_seed + 120; ++seed) {
        const RandomGrid grid = MakeRandomGrid(seed, 64, kind);
        SCOPED_TRACE(grid.description);
        const std::vector<float> costs = NormalisedCosts(grid);
        const double shortest = BoostShortestCost(grid, costs);
        FloatArray path;
        const int32_t count =
            FindPath(CostArray(grid), path, 0.0f, grid.start_x, grid.start_y, grid.goal_x, grid.goal_y);
        if (std::isinf(shortest)) {
            EXPECT_EQ(count, 0);
            ++unreachable;
            continue;
        }
        ASSERT_GT(count, 1);
        const double found = CostOfPath(grid, costs, PointsOf(path));
        if (relative_tolerance == 0.0)
            EXPECT_EQ(found, shortest);
        else
            EXPECT_NEAR(found, shortest, shortest * relative_tolerance);
        ++reached;
    }
    EXPECT_GT(reached, 60);
    EXPECT_GT(unreachable, 0);
}

TEST(BoostDijkstra, ExactCostsGiveExactlyTheShortestPathCost) {
    // Costs 1 + c/16 and all their sums along a path are exact in single precision, so the planner's own
    // sums decide exactly as the exact costs do.
    CompareWithBoost(CostKind::kDyadic, 5000, 0.0);
}

TEST(BoostDijkstra, AnyCostsGiveTheShortestPathCostUpToRounding) {
    // Single-precision sums along the way can tip a choice between two paths whose costs differ in the last
    // bits; nothing more.
    CompareWithBoost(CostKind::kAnyFloat, 6000, 1e-5);
    CompareWithBoost(CostKind::kSmallIntegers, 7000, 1e-5);
}

}  // namespace

// Path planning: FindPath beside the Boost Graph Library's astar_search on the same grids (64 x 64,
// 256 x 256, 1024 x 1024, costs 1..10, a fifth of the cells blocked, corner to corner), in the same run so the
// figures compare. Boost searches a compressed sparse row graph built once outside the timing, with the same
// normalised costs on its edges, a Manhattan heuristic, and its distance and predecessor maps made once;
// FindPath does everything it does for a game in each call (validation, allocation, search, path array).
// Both report the nodes they expanded. The memory benchmark reports the bytes per cell each search holds at
// its peak.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <cfloat>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "path/path_planner.h"

// ---------------------------------------------------------------------------------------------------------
// Counting what the Boost search allocates: operator new keeps a running and a peak byte count while
// g_count_allocations is set (only inside the memory benchmark; elsewhere it costs one test).

namespace {
bool g_count_allocations = false;
size_t g_allocated_now = 0;
size_t g_allocated_peak = 0;
}  // namespace

void* operator new(size_t size) {
    void* block = malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    if (g_count_allocations) {
        g_allocated_now += malloc_usable_size(block);
        g_allocated_peak = std::max(g_allocated_peak, g_allocated_now);
    }
    return block;
}
// The replaced operator new takes its blocks from malloc, so free is the matching release here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
    if (block != nullptr && g_count_allocations) g_allocated_now -= malloc_usable_size(block);
    free(block);
}
void operator delete(void* block, size_t) noexcept { operator delete(block); }
#pragma GCC diagnostic pop

namespace {

// A side x side grid of costs 1..10 with a fifth of the cells blocked; the corners are open.
struct BenchGrid {
    int32_t side = 0;
    FloatArray costs;
    std::vector<float> normalised;   // 1 + c/M per cell, -1 when blocked
};

const BenchGrid& GridOfSide(int32_t side) {
    static BenchGrid grids[3];
    BenchGrid& grid = grids[side == 64 ? 0 : side == 256 ? 1 : 2];
    if (grid.side == side) return grid;
    grid.side = side;
    std::mt19937 random(static_cast<uint32_t>(side));
    std::uniform_int_distribution<int32_t> cost(1, 10), percent(0, 99);
    grid.costs.DimArray(side, side);
    for (int32_t cell = 0; cell < side * side; ++cell)
        grid.costs.elements[cell] = percent(random) < 20 ? 0.0f : static_cast<float>(cost(random));
    grid.costs.elements[0] = 1.0f;
    grid.costs.elements[side * side - 1] = 1.0f;
    float largest = 0.0f;
    for (int32_t cell = 0; cell < side * side; ++cell) largest = std::max(largest, grid.costs.elements[cell]);
    grid.normalised.resize(static_cast<size_t>(side) * side);
    for (int32_t cell = 0; cell < side * side; ++cell) {
        const float raw = grid.costs.elements[cell];
        grid.normalised[cell] = raw > 0.0f ? 1.0f + raw / largest : -1.0f;
    }
    return grid;
}

constexpr float kWeight = 0.5f;

void BM_FindPath(benchmark::State& state) {
    const BenchGrid& grid = GridOfSide(static_cast<int32_t>(state.range(0)));
    const int32_t goal = grid.side - 1;
    FloatArray path;
    int32_t length = 0;
    for (auto _ : state) {
        length = FindPath(grid.costs, path, kWeight, 0, 0, goal, goal);
        benchmark::DoNotOptimize(path.elements);
    }
    if (length == 0) state.SkipWithError("no path");
    // The nodes expanded, from one more search by the planner itself.
    PlannerSettings settings;
    settings.width = settings.height = grid.side;
    settings.costs = grid.costs.elements;
    settings.goal_x = settings.goal_y = goal;
    settings.weight = kWeight;
    AStarPlanner planner;
    planner.Configure(settings);
    planner.Reset();
    planner.Search();
    state.counters["expanded"] = static_cast<double>(planner.ExpandedNodes());
    state.counters["path"] = length;
}
BENCHMARK(BM_FindPath)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// The Boost side: the grid as a graph whose edges into a cell carry the cell's normalised cost.
struct EdgeCost {
    float cost;
};
using Graph = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, EdgeCost>;
using Vertex = boost::graph_traits<Graph>::vertex_descriptor;

Graph GraphOf(const BenchGrid& grid) {
    std::vector<std::pair<Vertex, Vertex>> edges;
    std::vector<EdgeCost> costs;
    const int32_t side = grid.side;
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const int32_t moves[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
            for (const auto& move : moves) {
                const int32_t nx = x + move[0], ny = y + move[1];
                if (nx < 0 || nx >= side || ny < 0 || ny >= side) continue;
                const float cost = grid.normalised[nx + side * ny];
                if (cost < 0.0f) continue;
                edges.emplace_back(x + side * y, nx + side * ny);
                costs.push_back({cost});
            }
        }
    return Graph(boost::edges_are_sorted, edges.begin(), edges.end(), costs.begin(),
                 static_cast<Vertex>(side) * side);
}

class ManhattanToGoal : public boost::astar_heuristic<Graph, float> {
public:
    ManhattanToGoal(int32_t side, int32_t goal_x, int32_t goal_y) : side_(side), goal_x_(goal_x), goal_y_(goal_y) {}
    float operator()(Vertex v) const {
        const int32_t x = static_cast<int32_t>(v % side_), y = static_cast<int32_t>(v / side_);
        return static_cast<float>(std::abs(goal_x_ - x) + std::abs(goal_y_ - y));
    }

private:
    int32_t side_, goal_x_, goal_y_;
};

struct GoalReached {};

class StopAtGoal : public boost::default_astar_visitor {
public:
    StopAtGoal(Vertex goal, int64_t* expanded) : goal_(goal), expanded_(expanded) {}
    void examine_vertex(Vertex v, const Graph&) {
        ++*expanded_;
        if (v == goal_) throw GoalReached();
    }

private:
    Vertex goal_;
    int64_t* expanded_;
};

// One Boost search from corner to corner; the path, start first, into points. The number of nodes examined.
int64_t BoostSearch(const Graph& graph, int32_t side, std::vector<Vertex>& predecessors, std::vector<float>& distances,
                    std::vector<Vertex>& points) {
    const Vertex start = 0, goal = static_cast<Vertex>(side) * side - 1;
    int64_t expanded = 0;
    points.clear();
    try {
        boost::astar_search(graph, start, ManhattanToGoal(side, side - 1, side - 1),
                            boost::visitor(StopAtGoal(goal, &expanded))
                                .predecessor_map(boost::make_iterator_property_map(
                                    predecessors.begin(), boost::get(boost::vertex_index, graph)))
                                .distance_map(boost::make_iterator_property_map(
                                    distances.begin(), boost::get(boost::vertex_index, graph)))
                                .weight_map(boost::get(&EdgeCost::cost, graph)));
        return expanded;   // the goal was never reached
    } catch (const GoalReached&) {
    }
    for (Vertex v = goal; v != start; v = predecessors[v]) points.push_back(v);
    points.push_back(start);
    std::reverse(points.begin(), points.end());
    return expanded;
}

void BM_BoostAStar(benchmark::State& state) {
    const BenchGrid& grid = GridOfSide(static_cast<int32_t>(state.range(0)));
    const Graph graph = GraphOf(grid);
    const size_t cells = static_cast<size_t>(grid.side) * grid.side;
    std::vector<Vertex> predecessors(cells);
    std::vector<float> distances(cells);
    std::vector<Vertex> points;
    points.reserve(cells);
    int64_t expanded = 0;
    for (auto _ : state) {
        expanded = BoostSearch(graph, grid.side, predecessors, distances, points);
        benchmark::DoNotOptimize(points.data());
    }
    if (points.empty()) state.SkipWithError("no path");
    state.counters["expanded"] = static_cast<double>(expanded);
    state.counters["path"] = static_cast<double>(points.size());
}
BENCHMARK(BM_BoostAStar)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Bytes per cell at the peak of one 1024 x 1024 search: the planner's pool and open list for FindPath; for
// Boost, what the search allocates (its colour, cost and heap maps) plus its distance and predecessor maps,
// and, counted apart, its graph.
void BM_PathMemory1024(benchmark::State& state) {
    const BenchGrid& grid = GridOfSide(1024);
    const double cells = 1024.0 * 1024.0;
    PlannerSettings settings;
    settings.width = settings.height = grid.side;
    settings.costs = grid.costs.elements;
    settings.goal_x = settings.goal_y = grid.side - 1;
    settings.weight = kWeight;
    double planner_bytes = 0, boost_search_bytes = 0, boost_graph_bytes = 0;
    for (auto _ : state) {
        AStarPlanner planner;
        planner.Configure(settings);
        planner_bytes = static_cast<double>(planner.AllocatedBytes());

        g_allocated_now = g_allocated_peak = 0;
        g_count_allocations = true;
        {
            const Graph graph = GraphOf(grid);
            boost_graph_bytes = static_cast<double>(g_allocated_now);
            g_allocated_now = g_allocated_peak = 0;
            std::vector<Vertex> predecessors(grid.side * grid.side);
            std::vector<float> distances(grid.side * grid.side);
            std::vector<Vertex> points;
            BoostSearch(graph, grid.side, predecessors, distances, points);
            boost_search_bytes = static_cast<double>(g_allocated_peak);
            g_count_allocations = false;
        }
    }
    state.counters["findpath_bytes_per_cell"] = planner_bytes / cells;
    state.counters["boost_search_bytes_per_cell"] = boost_search_bytes / cells;
    state.counters["boost_graph_bytes_per_cell"] = boost_graph_bytes / cells;
}
BENCHMARK(BM_PathMemory1024)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

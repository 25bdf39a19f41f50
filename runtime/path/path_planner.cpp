// The A* planner's node pool, open list and search, and FindPath over the runtime's numeric arrays.
#include "path/path_planner.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frame/program.h"

namespace {

// A raw cost lets the search through when it is a positive finite number. (NaN fails both comparisons.)
inline bool Passable(float raw) { return raw > 0.0f && raw <= FLT_MAX; }

inline int32_t Distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The ordering key f = g + weight * (H - g), in single precision, one rounding per operation. (Kept in separate
// statements so that no compiler fuses the multiply and the add, which would change the last bit.)
inline float OrderingKey(float g, float weight, int32_t manhattan) {
    const float h = static_cast<float>(manhattan);
    const float pull = weight * (h - g);
    return g + pull;
}

// Division by the grid width without a divide instruction in the search loop: for cells below 2^31,
// cell / width = (cell * m) >> s with s = 32 + ceil(log2(width)) and m = ceil(2^s / width), since m * width
// exceeds 2^s by less than width <= 2^(s-32). m has at most 33 bits, so the product fits 64.
class RowDivider {
public:
    explicit RowDivider(int32_t width) {
        int32_t log2 = 0;
        while ((int64_t{1} << log2) < width) ++log2;
        shift_ = 32 + log2;
        // 2^s + width - 1 stays below 2^64: s is at most 63 for widths below 2^31.
        const uint64_t power = uint64_t{1} << shift_;
        multiplier_ = (power + static_cast<uint32_t>(width) - 1) / static_cast<uint32_t>(width);
    }
    int32_t Divide(int32_t cell) const { return static_cast<int32_t>((static_cast<uint64_t>(cell) * multiplier_) >> shift_); }

private:
    uint64_t multiplier_;
    int32_t shift_;
};

float ClampWeight(float weight) {
    if (!(weight > 0.0f)) return 0.0f;   // also NaN
    return weight < 1.0f ? weight : 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Node pool

bool NodeFactory::Create(int32_t cell_count, int32_t pool_size) {
    Release();
    // calloc checks the byte count for overflow, and a large fresh block comes zero-filled from the system:
    // the pages of cells the search never reaches are never touched.
    nodes_ = static_cast<Node*>(calloc(static_cast<size_t>(cell_count), sizeof(Node)));
    if (nodes_ == nullptr) return false;
    cell_count_ = cell_count;
    pool_size_ = pool_size;
    handed_out_ = 0;
    return true;
}

void NodeFactory::Clear() {
    if (nodes_ != nullptr) memset(static_cast<void*>(nodes_), 0, static_cast<size_t>(cell_count_) * sizeof(Node));
    handed_out_ = 0;
}

void NodeFactory::Release() {
    free(nodes_);
    nodes_ = nullptr;
    cell_count_ = 0;
    pool_size_ = 0;
    handed_out_ = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Open list

bool FixedDeque::Create(int32_t capacity, NodeFactory::Node* nodes) {
    Release();
    // 64 bits: the byte count overflows a 32-bit size_t for the largest capacities.
    const uint64_t bytes = (static_cast<uint64_t>(capacity) + kFirst) * sizeof(Entry);
    if (bytes > SIZE_MAX) return false;
    void* block = nullptr;
    if (posix_memalign(&block, 64, static_cast<size_t>(bytes)) != 0) return false;
    block_ = static_cast<Entry*>(block);
    entries_ = block_ + kFirst;
    capacity_ = capacity;
    nodes_ = nodes;
    size_ = 0;
    next_order_ = 0;
    return true;
}

void FixedDeque::Release() {
    free(block_);
    block_ = nullptr;
    entries_ = nullptr;
    nodes_ = nullptr;
    capacity_ = 0;
    size_ = 0;
}

uint64_t FixedDeque::NextKey(float f) {
    if (next_order_ == UINT32_MAX) Renumber();
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return static_cast<uint64_t>(bits) << 32 | next_order_++;
}

// Numbers the entries 0, 1, 2, ... in key order. A sorted array is a heap, and the new numbers keep every
// pair of entries in the order they had.
void FixedDeque::Renumber() {
    std::sort(entries_, entries_ + size_, [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (int32_t position = 0; position < size_; ++position) {
        Entry entry = entries_[position];
        entry.key = (entry.key & 0xFFFFFFFF00000000u) | static_cast<uint32_t>(position);
        Place(position, entry);
    }
    next_order_ = static_cast<uint32_t>(size_);
}

void FixedDeque::SiftUp(int32_t position, Entry entry) {
    while (position > 0) {
        const int32_t parent = (position - 1) / 4;
        if (entries_[parent].key < entry.key) break;
        Place(position, entries_[parent]);
        position = parent;
    }
    Place(position, entry);
}

int32_t FixedDeque::SmallestChild(int32_t first) const {
    int32_t best = first;
    uint64_t best_key = entries_[first].key;
    if (first + 4 <= size_) {
        // All four children there: a choice without branches that the processor could mispredict.
        for (int32_t child = first + 1; child < first + 4; ++child) {
            const uint64_t key = entries_[child].key;
            best = key < best_key ? child : best;
            best_key = key < best_key ? key : best_key;
        }
    } else {
        for (int32_t child = first + 1; child < size_; ++child) {
            if (entries_[child].key < best_key) {
                best = child;
                best_key = entries_[child].key;
            }
        }
    }
    return best;
}

void FixedDeque::SiftDown(int32_t position, Entry entry) {
    for (;;) {
        // 64 bits: 4 * position + 1 overflows 32 for the largest capacities.
        const int64_t first_child = 4 * static_cast<int64_t>(position) + 1;
        if (first_child >= size_) break;
        const int32_t best = SmallestChild(static_cast<int32_t>(first_child));
        if (entry.key < entries_[best].key) break;
        Place(position, entries_[best]);
        position = best;
    }
    Place(position, entry);
}

bool FixedDeque::Push(int32_t cell, float f) {
    if (size_ >= capacity_) return false;
    // The key first: a renumbering moves the entries there are.
    const uint64_t key = NextKey(f);
    const int32_t position = size_++;
    SiftUp(position, Entry{key, cell, 0});
    return true;
}

// The last entry, which takes the root's place, nearly always belongs near the bottom again: the hole is
// first walked down to a leaf along the smallest children, without comparing against it, and the last entry
// then rises from there, usually by a step or none.
int32_t FixedDeque::PopFront() {
    const int32_t cell = entries_[0].cell;
    nodes_[cell].place = NodeFactory::kDetached;
    --size_;
    if (size_ == 0) return cell;
    int32_t hole = 0;
    for (;;) {
        const int64_t first_child = 4 * static_cast<int64_t>(hole) + 1;
        if (first_child >= size_) break;
        hole = SmallestChild(static_cast<int32_t>(first_child));
        Place(static_cast<int32_t>((hole - 1) / 4), entries_[hole]);
    }
    SiftUp(hole, entries_[size_]);
    return cell;
}

void FixedDeque::Update(int32_t cell, float f) {
    // The key first: a renumbering moves the entries there are.
    const Entry entry{NextKey(f), cell, 0};
    const int32_t position = static_cast<int32_t>(nodes_[cell].place - 1);
    // The new insertion number alone moves an entry back behind its equals, so the key may go either way.
    if (position > 0 && entry.key < entries_[(position - 1) / 4].key)
        SiftUp(position, entry);
    else
        SiftDown(position, entry);
}

// ---------------------------------------------------------------------------------------------------------
// Planner

Planner::~Planner() { Planner::Release(); }

void Planner::Release() {
    factory_.Release();
    open_list_.Release();
    result_cell_ = -1;
}

bool Planner::Configure(const PlannerSettings& settings) {
    Release();
    expanded_nodes_ = 0;
    used_ = false;
    const int64_t width = settings.width, height = settings.height;
    if (width < 1 || height < 1 || width * height > INT32_MAX || settings.costs == nullptr) return false;
    const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < width && y >= 0 && y < height; };
    if (!inside(settings.start_x, settings.start_y) || !inside(settings.goal_x, settings.goal_y)) return false;
    if (settings.start_x == settings.goal_x && settings.start_y == settings.goal_y) return false;

    const int32_t cell_count = static_cast<int32_t>(width * height);
    float largest = 0.0f;
    for (int32_t cell = 0; cell < cell_count; ++cell) {
        const float raw = settings.costs[cell];
        largest = (raw > largest && raw <= FLT_MAX) ? raw : largest;
    }
    if (!(largest > 0.0f)) return false;

    settings_ = settings;
    settings_.weight = ClampWeight(settings.weight);
    if (settings_.node_pool_size <= 0) settings_.node_pool_size = cell_count;
    if (settings_.open_list_capacity <= 0) settings_.open_list_capacity = cell_count;
    max_cost_ = largest;
    start_cell_ = settings.start_x + settings.width * settings.start_y;
    goal_cell_ = settings.goal_x + settings.width * settings.goal_y;

    if (!factory_.Create(cell_count, settings_.node_pool_size) ||
        !open_list_.Create(settings_.open_list_capacity, factory_.nodes())) {
        Release();
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return false;   // only when the program is already finishing
    }
    return true;
}

int32_t Planner::PathLength() const {
    if (result_cell_ < 0) return 0;
    const NodeFactory::Node* nodes = factory_.nodes();
    int32_t count = 0;
    for (int32_t cell = result_cell_; cell >= 0; cell = nodes[cell].parent) ++count;
    return count;
}

template <typename Element>
void Planner::WritePath(Element* xs, Element* ys) const {
    const NodeFactory::Node* nodes = factory_.nodes();
    int32_t index = PathLength();
    for (int32_t cell = result_cell_; cell >= 0; cell = nodes[cell].parent) {
        --index;
        xs[index] = static_cast<Element>(cell % settings_.width);
        ys[index] = static_cast<Element>(cell / settings_.width);
    }
}

template void Planner::WritePath<float>(float*, float*) const;
template void Planner::WritePath<int32_t>(int32_t*, int32_t*) const;

float Planner::ResultCost() const { return result_cell_ < 0 ? 0.0f : factory_.nodes()[result_cell_].g; }

// ---------------------------------------------------------------------------------------------------------
// A* search

void AStarPlanner::Reset() {
    if (factory_.nodes() == nullptr) return;
    if (used_) factory_.Clear();
    used_ = true;
    open_list_.Clear();
    result_cell_ = -1;
    expanded_nodes_ = 0;
    NodeFactory::Node* start = factory_.NewNode(start_cell_);
    if (start == nullptr) return;   // a pool of no nodes: the search finds the open list empty
    start->g = 0.0f;
    start->parent = -1;
    const float start_raw = settings_.costs[start_cell_];
    start->cost = Passable(start_raw) ? 1.0f + start_raw / max_cost_ : 0.0f;
    const int32_t manhattan = Distance(settings_.goal_x, settings_.start_x) + Distance(settings_.goal_y, settings_.start_y);
    if (!open_list_.Push(start_cell_, OrderingKey(0.0f, settings_.weight, manhattan)))
        NodeHashTable::Remove(*start);
}

bool AStarPlanner::Search() {
    if (factory_.nodes() == nullptr) return false;
    return settings_.allow_diagonal ? SearchWith<true>() : SearchWith<false>();
}

// Neighbours in the order the search examines them: with diagonals (x-1, y-1), (x, y-1), (x+1, y-1), (x+1, y),
// (x-1, y), (x-1, y+1), (x, y+1), (x+1, y+1); without, the four straight ones in the same order.
// Flattened: the open list's operations are inlined into the loop, which saves a call per push and pop.
template <bool kDiagonal>
__attribute__((flatten)) bool AStarPlanner::SearchWith() {
    struct Move {
        int32_t dx, dy;
        bool diagonal;
    };
    static constexpr Move kDiagonalMoves[8] = {{-1, -1, true}, {0, -1, false}, {1, -1, true},  {1, 0, false},
                                               {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true}};
    static constexpr Move kStraightMoves[4] = {{0, -1, false}, {1, 0, false}, {-1, 0, false}, {0, 1, false}};
    const Move* moves = kDiagonal ? kDiagonalMoves : kStraightMoves;
    constexpr int kMoveCount = kDiagonal ? 8 : 4;

    const int32_t width = settings_.width, height = settings_.height;
    const int32_t goal_x = settings_.goal_x, goal_y = settings_.goal_y;
    const float weight = settings_.weight;
    const float max_cost = max_cost_;
    const float diagonal_factor = settings_.diagonal_sqrt2 ? 1.41421f : 1.0f;
    const float* costs = settings_.costs;
    NodeFactory::Node* nodes = factory_.nodes();
    const RowDivider rows(width);

    while (!open_list_.Empty()) {
        const int32_t cell = open_list_.PopFront();
        // Closing the node now rather than after its neighbours changes nothing: a node is never its own
        // neighbour, and the search ends at the goal before looking at any.
        NodeHashTable::Insert(nodes[cell]);
        ++expanded_nodes_;
        if (cell == goal_cell_) {
            result_cell_ = cell;
            return true;
        }
        const float g = nodes[cell].g;
        const int32_t y = rows.Divide(cell);
        const int32_t x = cell - y * width;
        for (int move = 0; move < kMoveCount; ++move) {
            const int32_t nx = x + moves[move].dx, ny = y + moves[move].dy;
            if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
            const int32_t next = nx + width * ny;
            NodeFactory::Node* node = &nodes[next];
            const uint32_t place = node->place;
            // A cell is normalised once, when its node is made; a cell with a node is passable (or the start,
            // which no step can reach more cheaply than its cost 0).
            float cost;
            if (place == NodeFactory::kNoNode) {
                const float raw = costs[next];
                if (!Passable(raw)) continue;
                cost = 1.0f + raw / max_cost;
            } else {
                cost = node->cost;
            }
            const float next_g = g + (kDiagonal && moves[move].diagonal ? cost * diagonal_factor : cost);
            if (place == NodeFactory::kNoNode) {
                node = factory_.NewNode(next);
                if (node == nullptr) return false;
                node->cost = cost;
            } else if (!(next_g < node->g)) {
                continue;
            }
            node->g = next_g;
            node->parent = cell;
            const float f = OrderingKey(next_g, weight, Distance(goal_x, nx) + Distance(goal_y, ny));
            if (place == NodeFactory::kNoNode || place == NodeFactory::kClosed) {
                // A new node, or a closed one reached more cheaply: it is opened (again).
                if (place == NodeFactory::kClosed) NodeHashTable::Remove(*node);
                if (!open_list_.Push(next, f)) return false;
            } else {
                open_list_.Update(next, f);
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// FindPath

namespace {

// The grid of a costs array: its width and height, or false when it is not a two-dimensional array whose
// cells are all there.
template <typename Element>
bool GridOf(const NumArray<Element>& costs, int32_t& width, int32_t& height) {
    if (costs.rank != 2 || costs.dim0 < 1 || costs.dim1 < 1 || costs.elements == nullptr) return false;
    const int64_t cells = static_cast<int64_t>(costs.dim0) * costs.dim1;
    if (cells > INT32_MAX || cells > costs.capacity) return false;
    width = costs.dim0;
    height = costs.dim1;
    return true;
}

// Runs the search over float costs and writes the path; 0 and path untouched without one.
template <typename PathElement>
int32_t FindPathOver(const float* costs, int32_t width, int32_t height, NumArray<PathElement>& path, float weight,
                     int32_t start_x, int32_t start_y, int32_t goal_x, int32_t goal_y) {
    PlannerSettings settings;
    settings.start_x = start_x;
    settings.start_y = start_y;
    settings.goal_x = goal_x;
    settings.goal_y = goal_y;
    settings.diagonal_sqrt2 = true;
    settings.allow_diagonal = false;
    settings.weight = weight;
    settings.width = width;
    settings.height = height;
    settings.costs = costs;

    AStarPlanner planner;
    if (!planner.Configure(settings)) return 0;
    planner.Reset();
    if (!planner.Search()) return 0;
    const int32_t count = planner.PathLength();
    // Every element is written below, so the old contents need not be kept.
    path.DimArray(count, 2);
    if (path.dim0 != count) return 0;   // the memory was not there and the program is finishing
    planner.WritePath(path.elements, path.elements + path.stride1);
    return count;
}

template <typename PathElement>
int32_t FindPathFloat(const FloatArray& costs, NumArray<PathElement>& path, float weight, int32_t start_x,
                      int32_t start_y, int32_t goal_x, int32_t goal_y) {
    int32_t width, height;
    if (!GridOf(costs, width, height)) return 0;
    return FindPathOver(costs.elements, width, height, path, weight, start_x, start_y, goal_x, goal_y);
}

// Integer costs are read as their values, through a float copy of the grid.
template <typename PathElement>
int32_t FindPathInt(const IntArray& costs, NumArray<PathElement>& path, float weight, int32_t start_x,
                    int32_t start_y, int32_t goal_x, int32_t goal_y) {
    int32_t width, height;
    if (!GridOf(costs, width, height)) return 0;
    const size_t cells = static_cast<size_t>(width) * static_cast<size_t>(height);
    float* grid = static_cast<float*>(malloc(cells * sizeof(float)));
    if (grid == nullptr) {
        RaiseRuntimeError(kErrorChannelNumberOrAllocation);
        return 0;
    }
    for (size_t cell = 0; cell < cells; ++cell) grid[cell] = static_cast<float>(costs.elements[cell]);
    const int32_t count = FindPathOver(grid, width, height, path, weight, start_x, start_y, goal_x, goal_y);
    free(grid);
    return count;
}

}  // namespace

int32_t FindPath(const FloatArray& costs, FloatArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y) {
    return FindPathFloat(costs, path, weight, start_x, start_y, goal_x, goal_y);
}

int32_t FindPath(const FloatArray& costs, IntArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y) {
    return FindPathFloat(costs, path, weight, start_x, start_y, goal_x, goal_y);
}

int32_t FindPath(const IntArray& costs, FloatArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y) {
    return FindPathInt(costs, path, weight, start_x, start_y, goal_x, goal_y);
}

int32_t FindPath(const IntArray& costs, IntArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y) {
    return FindPathInt(costs, path, weight, start_x, start_y, goal_x, goal_y);
}

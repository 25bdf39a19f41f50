// The A* path planner: FindPath over a grid of cell costs held in a two-dimensional numeric array.
//
// FindPath runs a weighted A* search with 4-neighbour moves from a start cell to a goal cell and writes the
// path, start first, into another numeric array as n rows of (x, y). A cell whose cost is 0 or below is
// blocked; so is one holding NaN or an infinity (such a value cannot be a cost, and let through it would turn
// every sum it enters into NaN). The other costs c are normalised to 1 + c/M, M being the largest of them,
// so every step costs more than 1 and at most 2. The search orders its open nodes by
// f = g + weight * (H - g), g being the cost so far and H the Manhattan distance to the goal in cells:
// weight 0 finds the cheapest path, weight 1 heads straight for the goal, and values between trade one for
// the other. Among nodes with equal f the one that entered the open list first is taken first, so the path
// found is fully determined by the grid, including ties.
//
// The planner lives only for one FindPath call: Configure (validation and the settings), Reset (the start
// node), Search, the path read back from the result node's parents, Release. Everything is allocated in
// Configure and freed by Release or the destructor; nothing is allocated inside the search loop.
//
// How the structures differ from a plain sorted open list and a small closed hash, and why: the planner's
// classes keep their roles, but a sorted list found by a linear scan and a 256-bucket hash make a search
// on a 1024 x 1024 grid quadratic in the number of open and closed nodes. Here:
// - NodeFactory holds one node per cell in a single zero-filled block, so finding the node of a cell is an
//   index, and a node records where it is (nowhere yet, in the open list at some position, or closed) and
//   its cell's normalised cost, worked out once when the node is made.
// - FixedDeque, the open list, is a 4-ary heap keyed by (f, insertion number). The insertion number grows
//   with every insertion and re-insertion, so the heap pops nodes in exactly the order a list sorted by f,
//   with later insertions placed after equal keys, would give them up. The node's recorded position makes
//   membership a field read and an update a sift up or down.
// - NodeHashTable, the closed set, is the node's closed mark: membership, insertion and removal are one
//   field each.
// The expansion order, and so every path, is the same as the plain structures give; only the cost of
// finding things changes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/arrays.h"

// What Configure needs. The cost grid is the caller's: it must stay unchanged until the search has ended.
struct PlannerSettings {
    int32_t start_x = 0, start_y = 0;
    int32_t goal_x = 0, goal_y = 0;
    bool diagonal_sqrt2 = true;     // a diagonal move costs the cell cost times 1.41421 (else times 1)
    bool allow_diagonal = false;    // 8-neighbour moves instead of 4
    float weight = 0.5f;            // clamped to 0..1; NaN counts as 0
    int32_t width = 0, height = 0;
    const float* costs = nullptr;   // width*height raw cell costs, cell (x, y) at x + width*y
    int32_t node_pool_size = 0;     // nodes the search may hand out; 0 or below: width*height
    int32_t open_list_capacity = 0; // nodes the open list may hold at once; 0 or below: width*height
};

// The pool of search nodes: one per cell in one block, handed out at most node_pool_size times.
class NodeFactory {
public:
    struct Node {
        float g;          // cost from the start
        int32_t parent;   // the parent's cell, -1 for the start
        uint32_t place;   // kNoNode, kDetached, kClosed, or the position in the open list plus 1
        float cost;       // the cell's normalised cost, 1 + c/M
    };
    static constexpr uint32_t kNoNode = 0;              // not handed out yet (the block starts zero-filled)
    static constexpr uint32_t kDetached = 0xFFFFFFFEu;  // handed out, in neither list
    static constexpr uint32_t kClosed = 0xFFFFFFFFu;

    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    ~NodeFactory() { Release(); }

    // False when the memory is not there.
    bool Create(int32_t cell_count, int32_t pool_size);
    // Makes every node fresh again.
    void Clear();
    // The node of cell, marked as handed out; nullptr when the pool is exhausted.
    Node* NewNode(int32_t cell) {
        if (handed_out_ >= pool_size_) return nullptr;
        ++handed_out_;
        Node* node = &nodes_[cell];
        node->place = kDetached;
        return node;
    }
    Node* nodes() const { return nodes_; }
    size_t AllocatedBytes() const { return nodes_ ? static_cast<size_t>(cell_count_) * sizeof(Node) : 0; }
    void Release();

private:
    Node* nodes_ = nullptr;
    int32_t cell_count_ = 0;
    int32_t pool_size_ = 0;
    int32_t handed_out_ = 0;
};

// The open list: a fixed-capacity 4-ary heap of cells keyed by (f, insertion number), smallest first. It keeps
// each node's place up to date with the node's position in the heap.
//
// A key is one 64-bit number: the bits of f above a 32-bit insertion number. f is never negative (g >= 0 and
// the weight is at most 1), and the bits of non-negative floats order as the floats do, so one integer
// comparison orders by f and then by insertion. Should the insertion numbers run out, the entries are
// numbered again from 0 in their order, which keeps every comparison as it was. Four children per entry and
// 16-byte entries put the children of an entry in one 64-byte cache line.
class FixedDeque {
public:
    FixedDeque() = default;
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    ~FixedDeque() { Release(); }

    // False when the memory is not there. nodes is the factory's block the heap keeps positions in.
    bool Create(int32_t capacity, NodeFactory::Node* nodes);
    void Clear() { size_ = 0; }
    bool Empty() const { return size_ == 0; }
    // Adds a detached node; false when the list is full.
    bool Push(int32_t cell, float f);
    // Removes the cell with the smallest key and returns it; its node is left detached. The list must not be
    // empty.
    int32_t PopFront();
    // Gives a node in the list a new f and a new insertion number, as if it were taken out and put back.
    void Update(int32_t cell, float f);
    // The insertion number the next insertion gets (tests start near the end of the numbers with it).
    void SetNextInsertionNumber(uint32_t number) { next_order_ = number; }
    size_t AllocatedBytes() const { return block_ ? (static_cast<size_t>(capacity_) + kFirst) * sizeof(Entry) : 0; }
    void Release();

private:
    struct Entry {
        uint64_t key;   // the bits of f, then the insertion number
        int32_t cell;
        int32_t unused;
    };
    // The root sits at block position kFirst, so that the children of entry i (4i+1 to 4i+4) start at a block
    // position divisible by 4: one aligned cache line.
    static constexpr int32_t kFirst = 3;

    uint64_t NextKey(float f);
    void Renumber();
    void Place(int32_t position, const Entry& entry) {
        entries_[position] = entry;
        nodes_[entry.cell].place = static_cast<uint32_t>(position) + 1;
    }
    // The child with the smallest key among those from first on (at most four).
    int32_t SmallestChild(int32_t first) const;
    void SiftUp(int32_t position, Entry entry);
    void SiftDown(int32_t position, Entry entry);

    Entry* block_ = nullptr;
    Entry* entries_ = nullptr;   // block_ + kFirst
    NodeFactory::Node* nodes_ = nullptr;
    int32_t size_ = 0;
    int32_t capacity_ = 0;
    uint32_t next_order_ = 0;
};

// The closed set: the closed mark of each node.
class NodeHashTable {
public:
    static bool Contains(const NodeFactory::Node& node) { return node.place == NodeFactory::kClosed; }
    // Closing a node already closed changes nothing.
    static void Insert(NodeFactory::Node& node) { node.place = NodeFactory::kClosed; }
    static void Remove(NodeFactory::Node& node) { node.place = NodeFactory::kDetached; }
};

// The planner's settings, grid, node pool and lists, and the path of the last successful search.
class Planner {
public:
    Planner() = default;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // Starts the open list afresh with the start node.
    virtual void Reset() = 0;
    // True when the goal was reached; false when the open list ran dry, or the pool or the open list ran out.
    virtual bool Search() = 0;
    // Frees the pool and the lists; safe to call more than once.
    virtual void Release();

    // False, allocating nothing, when the start or the goal lies outside the grid, start equals goal, or no
    // cell is passable. Memory that is not there is runtime error 7 (and false, should the program already be
    // finishing). The grid is not copied: each cost is normalised when the search reaches its cell.
    bool Configure(const PlannerSettings& settings);

    // The number of cells on the path of the last successful search, start and goal included; 0 without one.
    int32_t PathLength() const;
    // Writes the path's cells, start first, as x and y into xs[0..n-1] and ys[0..n-1] (n = PathLength()).
    template <typename Element>
    void WritePath(Element* xs, Element* ys) const;
    // The cost from start to goal of the last successful search (the goal node's g); 0 without one.
    float ResultCost() const;
    // The largest passable cost, that the grid is normalised by.
    float MaxCost() const { return max_cost_; }
    // Nodes taken from the open list by the last search.
    int64_t ExpandedNodes() const { return expanded_nodes_; }
    // The insertion number the open list hands out next; Configure starts it at 0. (Tests start it near the
    // end of the numbers to reach the renumbering.)
    void SetNextInsertionNumber(uint32_t number) { open_list_.SetNextInsertionNumber(number); }
    // Bytes the pool and the open list hold.
    size_t AllocatedBytes() const { return factory_.AllocatedBytes() + open_list_.AllocatedBytes(); }

protected:
    PlannerSettings settings_;
    float max_cost_ = 0;
    int32_t start_cell_ = 0;
    int32_t goal_cell_ = 0;
    int32_t result_cell_ = -1;
    int64_t expanded_nodes_ = 0;
    bool used_ = false;   // a search has changed the nodes since they were created
    NodeFactory factory_;
    FixedDeque open_list_;
};

class AStarPlanner : public Planner {
public:
    void Reset() override;
    bool Search() override;

private:
    template <bool kDiagonal>
    bool SearchWith();
};

// Finds a path from (start_x, start_y) to (goal_x, goal_y) over the cell costs costs(x, y) and returns its
// number of cells, start and goal included. On success path becomes an (n, 2) array with path(k, 0) = x and
// path(k, 1) = y of the k-th cell, path(0, ...) the start. 0, with path unchanged, when there is no path,
// start equals goal, start or goal lies outside the grid, no cell is passable, or costs is not a
// two-dimensional array with at least one cell. weight is clamped to 0..1 (NaN counts as 0). Integer costs are
// read as their values.
int32_t FindPath(const FloatArray& costs, FloatArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y);
int32_t FindPath(const FloatArray& costs, IntArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y);
int32_t FindPath(const IntArray& costs, FloatArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y);
int32_t FindPath(const IntArray& costs, IntArray& path, float weight, int32_t start_x, int32_t start_y,
                 int32_t goal_x, int32_t goal_y);

// The planner's algorithm written out the plain way, as the reference the fast planner must match point by
// point: a pool of nodes handed out one after another, the open list a ring buffer kept sorted by f with
// binary-search insertion and a linear scan to find a cell in it, and the closed set a hash of 2^8 buckets of
// singly linked chains keyed by the low bits of x and y. Slow on large grids by design; kept small and
// literal so that it can be checked by reading.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

struct LiteralSettings {
    int32_t start_x = 0, start_y = 0, goal_x = 0, goal_y = 0;
    bool diagonal_sqrt2 = true;
    bool allow_diagonal = false;
    float weight = 0.5f;
    int32_t width = 0, height = 0;
    const float* costs = nullptr;
    int32_t node_pool_size = 0;       // 0: width*height
    int32_t open_list_capacity = 0;   // 0: width*height
    int32_t hash_bits = 8;
};

class LiteralPlanner {
public:
    struct Node {
        Node* parent;
        int32_t x, y;
        float f, g;
        Node* next;   // next in the hash bucket
    };

    // Builds the private working copy of the grid that Search reads. Cells at or below 0 become
    // -1, meaning blocked, and positive costs become 1 + c/largest, which falls in (1, 2]. For
    // example, costs 1 and 3 become 1.3333334 and 2.0. It fails when start or goal lies outside
    // the grid, when the two are equal, or when no cell is positive.
    bool Configure(const LiteralSettings& settings) {
        const auto inside = [&](int32_t x, int32_t y) {
            return x >= 0 && x < settings.width && y >= 0 && y < settings.height;
        };
        if (!inside(settings.start_x, settings.start_y) || !inside(settings.goal_x, settings.goal_y)) return false;
        if (settings.start_x == settings.goal_x && settings.start_y == settings.goal_y) return false;
        const int32_t cells = settings.width * settings.height;
        grid_.assign(cells, 0.0f);
        float largest = 0.0f;
        for (int32_t i = 0; i < cells; ++i) {
            const float value = settings.costs[i];
            if (value <= 0.0f) {
                grid_[i] = -1.0f;
            } else {
                grid_[i] = value;
                if (value > largest) largest = value;
            }
        }
        if (largest <= 0.0f) return false;
        for (float& c : grid_)
            if (c > 0.0f) c = 1.0f + c / largest;
        settings_ = settings;
        // Clamping keeps the weight in [0, 1], so f = g + w·(h − g) always lies between g and h.
        if (settings_.weight > 1.0f) settings_.weight = 1.0f;
        if (settings_.weight < 0.0f) settings_.weight = 0.0f;
        // A pool or open list given as 0 or less gets one slot per cell.
        pool_.assign(settings.node_pool_size > 0 ? settings.node_pool_size : cells, Node{});
        ring_.assign(settings.open_list_capacity > 0 ? settings.open_list_capacity : cells, nullptr);
        // The bucket count is 2^hash_bits, but Bucket fills the index from hash_bits/2 low bits of
        // x and of y.
        buckets_.assign(size_t{1} << settings.hash_bits, nullptr);
        return true;
    }

    // Must follow Configure and precede each Search. It empties the open list, the closed set and
    // the pool, then seeds the open list with the start node. Its g is 0, so the cost of the start
    // cell is never paid.
    void Reset() {
        read_ = write_ = 0;
        empty_ = true;
        for (Node*& bucket : buckets_) bucket = nullptr;
        pool_used_ = 0;
        result_ = nullptr;
        expanded_ = 0;
        Node* start = NewNode();
        // Before Configure the pool is empty, so no start node exists. The open list stays empty
        // and Search returns false.
        if (start == nullptr) return;
        *start = Node{nullptr, settings_.start_x, settings_.start_y, 0.0f, 0.0f, nullptr};
        const float h = static_cast<float>(Manhattan(start->x, start->y));
        // With g = 0, f is weight × h. For a start 6 steps from the goal at weight 0.5, f is 3.
        const float pull = settings_.weight * (h - 0.0f);
        start->f = 0.0f + pull;
        Insert(start);
    }

    // Repeatedly takes the open entry with the smallest f. The goal counts as reached when it is
    // popped, not when it is generated. A running-out pool or a full open list ends the search
    // with false.
    bool Search() {
        static const int32_t kDiagonal[8][3] = {{-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0},
                                                {-1, 0, 0},  {-1, 1, 1}, {0, 1, 0},  {1, 1, 1}};
        // Neighbours are tried up, right, left, down, in that order. Together with Insert placing
        // equal f after earlier entries, this order decides ties.
        static const int32_t kStraight[4][3] = {{0, -1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}};
        const int32_t(*moves)[3] = settings_.allow_diagonal ? kDiagonal : kStraight;
        const int move_count = settings_.allow_diagonal ? 8 : 4;
        for (;;) {
            if (empty_) return false;
            Node* s = PopFront();
            ++expanded_;
            if (s->x == settings_.goal_x && s->y == settings_.goal_y) {
                HashInsert(s);
                result_ = s;
                return true;
            }
            for (int m = 0; m < move_count; ++m) {
                const int32_t nx = s->x + moves[m][0], ny = s->y + moves[m][1];
                if (nx < 0 || nx >= settings_.width || ny < 0 || ny >= settings_.height) continue;
                const float c = grid_[nx + settings_.width * ny];
                if (c < 0.0f) continue;
                // The third column of a move marks a diagonal. A diagonal step costs the entered
                // cell × 1.41421 when diagonal_sqrt2 is set.
                const float g = s->g + (moves[m][2] ? c * (settings_.diagonal_sqrt2 ? 1.41421f : 1.0f) : c);
                const float h = static_cast<float>(Manhattan(nx, ny));
                // Expanding g + w·(h − g): weight 0 gives f = g, ordering by path cost alone, and
                // weight 1 gives f = h. For example, with g 2, h 6 and weight 0.5, f is 4.
                const float pull = settings_.weight * (h - g);
                const float f = g + pull;
                // A closed node reached more cheaply leaves the closed set and goes back into the
                // open list with its new parent.
                if (Node* n = HashFind(nx, ny)) {
                    if (g < n->g) {
                        HashRemove(n);
                        n->parent = s;
                        n->g = g;
                        n->f = f;
                        if (!Insert(n)) return false;
                    }
                    continue;
                }
                // A node already open and now reached more cheaply is taken out and re-inserted,
                // so the ring stays sorted by f.
                const int32_t k = FindInOpen(nx, ny);
                if (k >= 0) {
                    Node* n = At(k);
                    if (g < n->g) {
                        RemoveAt(k);
                        n->parent = s;
                        n->g = g;
                        n->f = f;
                        if (!Insert(n)) return false;
                    }
                    continue;
                }
                Node* n = NewNode();
                if (n == nullptr) return false;
                *n = Node{s, nx, ny, f, g, nullptr};
                if (!Insert(n)) return false;
            }
            // Only after all its neighbours are handled does s join the closed set.
            HashInsert(s);
        }
    }

    // Follows parent links from the goal node, inserting each at the front so the start comes
    // first. The result is empty when no search has succeeded.
    std::vector<std::pair<int32_t, int32_t>> Path() const {
        std::vector<std::pair<int32_t, int32_t>> path;
        for (const Node* n = result_; n != nullptr; n = n->parent) path.insert(path.begin(), {n->x, n->y});
        return path;
    }
    // This is the g of the goal node: the costs of every cell entered, excluding the start.
    float ResultCost() const { return result_ ? result_->g : 0.0f; }
    int64_t Expanded() const { return expanded_; }

private:
    int32_t Manhattan(int32_t x, int32_t y) const {
        return std::abs(settings_.goal_x - x) + std::abs(settings_.goal_y - y);
    }

    // Nodes are handed out in order and only reclaimed all at once by Reset.
    Node* NewNode() { return pool_used_ < pool_.size() ? &pool_[pool_used_++] : nullptr; }

    // The ring buffer: position 0 is the read end, where the smallest f sits.
    int32_t Capacity() const { return static_cast<int32_t>(ring_.size()); }
    // empty_ tells an empty ring from a full one, since both have read_ == write_. For example,
    // with capacity 8, read 6 and write 2, the count is 2 − 6 + 8 = 4. When full, 0 + 8 gives 8.
    int32_t Count() const {
        if (empty_) return 0;
        const int32_t n = write_ - read_;
        return n > 0 ? n : n + Capacity();
    }
    Node*& At(int32_t k) { return ring_[(read_ + k) % Capacity()]; }

    // The new node goes after every entry whose f is smaller or equal (seen from the read end) and before
    // every entry whose f is greater.
    bool Insert(Node* node) {
        const int32_t n = Count();
        if (n == Capacity()) return false;
        // The binary search finds the first entry whose f is greater. For fs 1, 2, 2, 3, a new 2
        // lands at position 3, so ties leave in the order they arrived.
        int32_t low = 0, high = n;
        while (low < high) {
            const int32_t mid = (low + high) / 2;
            if (At(mid)->f > node->f)
                high = mid;
            else
                low = mid + 1;
        }
        // Moves the entries from position low onward one slot toward the write end. The slot at
        // position n is free because the count is below capacity.
        for (int32_t k = n; k > low; --k) At(k) = At(k - 1);
        At(low) = node;
        write_ = (write_ + 1) % Capacity();
        empty_ = false;
        return true;
    }
    // The caller must check empty_ first, as Search does.
    Node* PopFront() {
        Node* node = At(0);
        read_ = (read_ + 1) % Capacity();
        if (read_ == write_) empty_ = true;
        return node;
    }
    void RemoveAt(int32_t k) {
        const int32_t n = Count();
        for (int32_t i = k; i < n - 1; ++i) At(i) = At(i + 1);
        // Adding Capacity before the modulo keeps the index non-negative when write_ is 0.
        write_ = (write_ + Capacity() - 1) % Capacity();
        if (read_ == write_) empty_ = true;
    }
    // This linear scan makes each lookup cost time proportional to the open list's size.
    int32_t FindInOpen(int32_t x, int32_t y) {
        const int32_t n = Count();
        for (int32_t k = 0; k < n; ++k)
            if (At(k)->x == x && At(k)->y == y) return k;
        return -1;
    }

    size_t Bucket(int32_t x, int32_t y) const {
        const int32_t half = settings_.hash_bits / 2;
        const int32_t mask = (1 << half) - 1;
        return static_cast<size_t>((x & mask) | ((y & mask) << half));
    }
    Node* HashFind(int32_t x, int32_t y) {
        for (Node* n = buckets_[Bucket(x, y)]; n != nullptr; n = n->next)
            if (n->x == x && n->y == y) return n;
        return nullptr;
    }
    // A node already in its chain is not linked again, so a chain can never loop back on itself.
    void HashInsert(Node* node) {
        Node*& head = buckets_[Bucket(node->x, node->y)];
        for (Node* n = head; n != nullptr; n = n->next)
            if (n == node) return;
        node->next = head;
        head = node;
    }
    void HashRemove(Node* node) {
        // Walking the link pointers rather than the nodes lets the same code unlink the head of a
        // chain or any later entry.
        for (Node** link = &buckets_[Bucket(node->x, node->y)]; *link != nullptr; link = &(*link)->next)
            if (*link == node) {
                *link = node->next;
                node->next = nullptr;
                return;
            }
    }

    LiteralSettings settings_;
    std::vector<float> grid_;
    std::vector<Node> pool_;
    // This is the index of the next free pool node.
    size_t pool_used_ = 0;
    std::vector<Node*> ring_;
    int32_t read_ = 0, write_ = 0;
    bool empty_ = true;
    std::vector<Node*> buckets_;
    // Points into pool_, so it is valid only until the next Reset or Configure.
    Node* result_ = nullptr;
    int64_t expanded_ = 0;
};

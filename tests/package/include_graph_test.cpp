// The runtime's include graph, read from the sources: no header includes itself round a circle, no layer
// includes one above it, and no two subsystems depend on each other through their files.
//
// A component is a header and the source file of the same name; it depends on every component whose header
// one of its two files includes. The layers, from the bottom: the frame's services (end state and runtime
// errors, clock, system calls) and the rasterizer, which includes nothing of the rest; text; files; path and
// net; video, input, sound and platform, which may use each other; the 3D scene; the frame's start-up and
// finish at the top.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    const char* unit;  // a folder of runtime/, or the frame's services
    int level;
    const char* peers;  // units of the same level that this one may include
};

const Layer kLayers[] = {
    {"services", 0, ""},
    {"rasterizer", 0, ""},
    {"text", 1, ""},
    {"files", 2, ""},
    {"path", 3, ""},
    {"net", 3, ""},
    {"video", 4, "input sound platform"},
    {"input", 4, "video sound platform"},
    {"sound", 4, "video input platform"},
    {"platform", 4, "video input sound"},
    {"scene3d", 5, ""},
    {"frame", 6, ""},
};

// The frame's bottom half, which every layer may reach: what ends the program is installed by start-up.
const std::set<std::string> kFrameServices = {"frame/program", "frame/timing", "frame/system_calls"};

// Crossings that are known and waiting for their owners' rework, each with the reason it is still there.
const std::set<std::pair<std::string, std::string>> kKnownCrossings = {
    // The presentation still resets the 3D layer's per-frame flag and texture setting itself; the hand-over
    // between the presentation and the rasterizer takes that over.
    {"video/screen.cpp", "scene3d/scene.h"},
};

struct SourceFile {
    std::string path;       // relative to runtime/, e.g. "video/screen.cpp"
    std::string component;  // without the extension
    std::vector<std::string> includes;  // runtime files, relative to runtime/
};

std::string UnitOf(const std::string& component) {
    if (kFrameServices.count(component) != 0) return "services";
    return component.substr(0, component.find('/'));
}

const Layer* LayerOf(const std::string& unit) {
    for (const Layer& layer : kLayers)
        if (unit == layer.unit) return &layer;
    return nullptr;
}

bool MayInclude(const std::string& from_unit, const std::string& to_unit) {
    if (from_unit == to_unit) return true;
    const Layer* from = LayerOf(from_unit);
    const Layer* to = LayerOf(to_unit);
    if (from == nullptr || to == nullptr) return false;
    if (from->level > to->level) return true;
    if (from->level < to->level) return false;
    std::istringstream peers(from->peers);
    std::string peer;
    while (peers >> peer)
        if (peer == to_unit) return true;
    return false;
}

std::vector<SourceFile> ReadRuntime() {
    const fs::path runtime = fs::path(KORVANE_SOURCE_DIR) / "runtime";
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<SourceFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(runtime)) {
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
        SourceFile file;
        file.path = fs::relative(entry.path(), runtime).generic_string();
        if (file.path.find('/') == std::string::npos) continue;  // the umbrella header includes everything
        file.component = file.path.substr(0, file.path.size() - extension.size());
        std::ifstream in(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, match, include_line)) continue;
            const std::string name = match[1];
            if (fs::exists(runtime / name)) {
                file.includes.push_back(fs::path(name).lexically_normal().generic_string());
            } else if (fs::exists(entry.path().parent_path() / name)) {
                file.includes.push_back(
                    fs::relative(entry.path().parent_path() / name, runtime).lexically_normal().generic_string());
            }
        }
        files.push_back(file);
    }
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.path < b.path; });
    return files;
}

std::string WithoutExtension(const std::string& path) { return path.substr(0, path.rfind('.')); }

// Strongly connected sets of more than one node (or a node on a loop of its own), by Tarjan's method.
std::vector<std::vector<std::string>> Circles(const std::map<std::string, std::set<std::string>>& edges) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::vector<std::string>> circles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& node) {
        index[node] = low[node] = next++;
        stack.push_back(node);
        on_stack.insert(node);
        const auto found = edges.find(node);
        if (found != edges.end()) {
            for (const std::string& to : found->second) {
                if (index.count(to) == 0) {
                    visit(to);
                    low[node] = std::min(low[node], low[to]);
                } else if (on_stack.count(to) != 0) {
                    low[node] = std::min(low[node], index[to]);
                }
            }
        }
        if (low[node] != index[node]) return;
        std::vector<std::string> circle;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            on_stack.erase(member);
            circle.push_back(member);
        } while (member != node);
        const bool loops_on_itself = found != edges.end() && found->second.count(node) != 0;
        if (circle.size() > 1 || loops_on_itself) {
            std::sort(circle.begin(), circle.end());
            circles.push_back(circle);
        }
    };
    for (const auto& [node, targets] : edges)
        if (index.count(node) == 0) visit(node);
    return circles;
}

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

TEST(IncludeGraph, TheSourcesAreFound) {
    // Every check below passes trivially on an empty tree; make sure the tree is the runtime.
    const std::vector<SourceFile> files = ReadRuntime();
    const auto has = [&](const std::string& path) {
        return std::any_of(files.begin(), files.end(), [&](const SourceFile& f) { return f.path == path; });
    };
    EXPECT_TRUE(has("frame/program.h"));
    EXPECT_TRUE(has("video/screen.cpp"));
    const auto screen = std::find_if(files.begin(), files.end(),
                                     [](const SourceFile& f) { return f.path == "video/screen.cpp"; });
    ASSERT_NE(screen, files.end());
    EXPECT_NE(std::find(screen->includes.begin(), screen->includes.end(), "video/screen.h"),
              screen->includes.end());
}

TEST(IncludeGraph, EveryRuntimeFolderHasALayer) {
    for (const SourceFile& file : ReadRuntime())
        EXPECT_NE(LayerOf(UnitOf(file.component)), nullptr)
            << "runtime/" << file.path << ": give its folder a place in kLayers";
}

TEST(IncludeGraph, NoHeaderIncludesItselfRoundACircle) {
    std::map<std::string, std::set<std::string>> edges;
    for (const SourceFile& file : ReadRuntime())
        if (file.path.size() > 2 && file.path.compare(file.path.size() - 2, 2, ".h") == 0)
            edges[file.path].insert(file.includes.begin(), file.includes.end());
    for (const auto& circle : Circles(edges)) ADD_FAILURE() << "headers in a circle: " << Join(circle);
}

TEST(IncludeGraph, NoLayerIncludesOneAboveIt) {
    for (const SourceFile& file : ReadRuntime()) {
        const std::string from = UnitOf(file.component);
        for (const std::string& included : file.includes) {
            const std::string to = UnitOf(WithoutExtension(included));
            if (MayInclude(from, to) || kKnownCrossings.count({file.path, included}) != 0) continue;
            ADD_FAILURE() << "runtime/" << file.path << " (" << from << ") includes " << included << " (" << to
                          << ")";
        }
    }
}

TEST(IncludeGraph, NoTwoSubsystemsDependOnEachOtherThroughTheirFiles) {
    // Circles inside one subsystem (a context and the tables it holds) are its own business; a circle through
    // two subsystems ties them together so that neither can be built, tested or replaced without the other.
    std::map<std::string, std::set<std::string>> edges;
    for (const SourceFile& file : ReadRuntime()) {
        edges[file.component];
        for (const std::string& included : file.includes) {
            const std::string to = WithoutExtension(included);
            if (to != file.component) edges[file.component].insert(to);
        }
    }
    for (const auto& circle : Circles(edges)) {
        std::set<std::string> units;
        for (const std::string& component : circle) units.insert(UnitOf(component));
        if (units.size() > 1) ADD_FAILURE() << "components of several subsystems in a circle: " << Join(circle);
    }
}

TEST(IncludeGraph, TheChecksSeeACircleAndACrossing) {
    // The circle finder on a small graph: a -> b -> c -> a is one circle, d -> d another, e -> a none.
    const std::map<std::string, std::set<std::string>> edges = {
        {"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"d"}}, {"e", {"a"}}};
    const auto circles = Circles(edges);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(Join(circles[0]), "a b c");
    EXPECT_EQ(Join(circles[1]), "d");
    // The layer rule both ways, and for peers, the leaf and units without a layer.
    EXPECT_TRUE(MayInclude("files", "text"));
    EXPECT_FALSE(MayInclude("text", "files"));
    EXPECT_TRUE(MayInclude("text", "services"));
    EXPECT_FALSE(MayInclude("services", "text"));
    EXPECT_TRUE(MayInclude("input", "video"));
    EXPECT_FALSE(MayInclude("net", "path"));
    EXPECT_FALSE(MayInclude("net", "video"));
    EXPECT_FALSE(MayInclude("rasterizer", "services"));
    EXPECT_FALSE(MayInclude("video", "frame"));
    EXPECT_FALSE(MayInclude("video", "nowhere"));
    EXPECT_EQ(UnitOf("frame/timing"), "services");
    EXPECT_EQ(UnitOf("frame/startup"), "frame");
}

}  // namespace

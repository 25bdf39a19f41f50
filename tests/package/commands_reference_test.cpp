// docs/commands.md against the public headers, and the public headers against what a game may include.
//
// Public headers are every header under runtime/<subsystem>/ except those that cmake/internal_headers.txt
// names (the same rule the install and korvane.h follow). A command is a free function declared at global
// scope in one of them whose name begins with a capital letter. The reference lists each command once under
// the family of its header: a line "- `Name(...)` ..." in a section whose heading names the header, or a
// line "- `header.h`: `Name`, `Name`" for the runtime's own entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Listing = std::set<std::pair<std::string, std::string>>;  // (header, command)

// Reads in binary so line ends and all bytes arrive unchanged; a file that cannot be opened yields
// an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The source tree's root comes from a macro the build defines.
fs::path Source() { return fs::path(KORVANE_SOURCE_DIR); }

std::set<std::string> InternalHeaders() {
    std::set<std::string> headers;
    std::istringstream lines(ReadText(Source() / "cmake/internal_headers.txt"));
    std::string line;
    while (std::getline(lines, line)) {
        // Trailing whitespace, including the \r of CRLF lines, is trimmed before the blank and '#'
        // checks. This lets entries compare equal to the "folder/file.h" names PublicHeaders
        // builds.
        line.erase(std::find_if(line.rbegin(), line.rend(), [](char c) { return !std::isspace(c); }).base(),
                   line.end());
        if (!line.empty() && line[0] != '#') headers.insert(line);
    }
    return headers;
}

std::vector<std::string> PublicHeaders() {
    const std::set<std::string> internal = InternalHeaders();
    std::vector<std::string> headers;
    // Only headers exactly one folder below runtime/ are considered; files directly in runtime/ or
    // in deeper folders are never public by this rule.
    for (const auto& folder : fs::directory_iterator(Source() / "runtime")) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.path().extension() != ".h") continue;
            const std::string name = folder.path().filename().string() + "/" + file.path().filename().string();
            if (internal.count(name) == 0) headers.push_back(name);
        }
    }
    // Sorted because directory_iterator order is unspecified; this keeps failure output stable.
    std::sort(headers.begin(), headers.end());
    return headers;
}

// The header's text with comments and preprocessor lines gone and literals emptied, so that braces and
// semicolons are the code's own. A directive also ends whatever statement was open (macro invocations).
std::string CodeOf(const std::string& text) {
    std::string code;
    size_t i = 0;
    bool line_start = true;
    while (i < text.size()) {
        const char c = text[i];
        // Indentation at a line start is copied but leaves line_start set, so an indented '#' is
        // still a directive.
        if (line_start && (c == ' ' || c == '\t')) {
            code += c;
            ++i;
            continue;
        }
        // A directive runs to a newline not preceded by a backslash, so a continued #define is
        // dropped whole. The newline itself is left for the next pass, which copies it and starts
        // a new line.
        if (line_start && c == '#') {
            while (i < text.size() && !(text[i] == '\n' && text[i - 1] != '\\')) ++i;
            // The ';' ends any statement left open. In the test header, "MAKE(int)" followed by
            // "#undef MAKE" becomes its own statement, which CommandDeclaredBy rejects because no
            // type stands before the name.
            code += ";";
            continue;
        }
        line_start = false;
        // The newline ending a line comment is not consumed here; the next pass copies it.
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n') ++i;
        } else if (text.compare(i, 2, "/*") == 0) {
            // A block comment becomes one space so the tokens on either side stay apart; an
            // unclosed one runs to the end.
            const size_t end = text.find("*/", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
            code += ' ';
        } else if (c == '"' || c == '\'') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != c) j += text[j] == '\\' ? 2 : 1;
            code += c;
            code += c;
            i = j + 1;
        } else {
            code += c;
            if (c == '\n') line_start = true;
            ++i;
        }
    }
    return code;
}

// Runs of whitespace become one space, with none at either end, so the checks and regexes below do
// not depend on layout.
std::string Squeeze(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The command a statement declares, or empty: a name with a capital first letter right before the first
// parenthesis (template arguments of a specialisation skipped), with a result type before it.
std::string CommandDeclaredBy(const std::string& raw) {
    const std::string statement = Squeeze(raw);
    // Statements opening with these words declare types, aliases or assertions, never a command.
    static const std::regex not_a_function(R"(^(typedef|using|friend|static_assert|struct|class|enum|union)\b)");
    static const std::regex templated_type(R"(^template ?<.*> ?(struct|class|union)\b)");
    if (std::regex_search(statement, not_a_function) || std::regex_search(statement, templated_type)) return "";
    // Only the first parenthesis counts. In "extern int (*g_hook)(int)" the text before it is
    // "extern int", whose last word int is lowercase, so there is no command.
    const size_t open = statement.find('(');
    if (open == std::string::npos) return "";
    std::string before = statement.substr(0, open);
    // For example, constexpr int kLimit = Limit(3) is rejected here although Limit is capitalised.
    if (before.find('=') != std::string::npos) return "";  // a variable with its initial value
    while (!before.empty() && before.back() == ' ') before.pop_back();
    // Template arguments after the name are cut off by scanning back to the matching '<', so
    // "template <> float Parsed<float>" becomes "template <> float Parsed".
    if (!before.empty() && before.back() == '>') {
        int depth = 0;
        size_t j = before.size();
        while (j-- > 0) {
            if (before[j] == '>') ++depth;
            if (before[j] == '<' && --depth == 0) break;
        }
        // With no matching '<' the loop leaves j at npos after passing 0, and everything is
        // erased, giving no name.
        before.erase(j == std::string::npos ? 0 : j);
        while (!before.empty() && before.back() == ' ') before.pop_back();
    }
    // The name is the identifier at the very end; "BasicString operator+" ends in '+', so its name
    // is empty.
    size_t start = before.size();
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(before[start - 1])) || before[start - 1] == '_'))
        --start;
    const std::string name = before.substr(start);
    // Only the first letter has to be capital: helper is rejected, PLAYMUSIC kept.
    if (name.empty() || !std::isupper(static_cast<unsigned char>(name[0]))) return "";
    if (Squeeze(before.substr(0, start)).empty()) return "";  // a macro or a call, not a declaration
    return name;
}

// The commands declared at global scope of a header: class, struct, enum and namespace bodies and function
// bodies are skipped; extern "C" blocks are looked into.
std::set<std::string> CommandsDeclaredIn(const std::string& header_text) {
    const std::string code = CodeOf(header_text);
    std::set<std::string> commands;
    std::vector<bool> skipping;  // one entry per open brace: true when its body is not global scope
    std::string statement;
    int parentheses = 0;
    // A statement is at global scope only if none of the open braces is a skipped one; extern "C"
    // entries are false, so they hide nothing inside them.
    const auto skipped = [&] { return std::find(skipping.begin(), skipping.end(), true) != skipping.end(); };
    for (const char c : code) {
        // Inside a skipped body only braces matter, pushed and popped to find where the body ends.
        // Its last '}' pops the entry and is not seen by the branches below.
        if (skipped()) {
            if (c == '{') skipping.push_back(true);
            if (c == '}') skipping.pop_back();
            continue;
        }
        // Parentheses are counted so that braces and semicolons inside an argument list, such as
        // the default T{} of Largest, neither open a body nor end a statement.
        if (c == '(') ++parentheses;
        if (c == ')') --parentheses;
        // A brace at depth 0 opens a body, and its head is still checked; that is how defined
        // functions such as Twice and Largest count, while namespace and extern "C" heads do not.
        if (c == '{' && parentheses == 0) {
            const std::string head = Squeeze(statement);
            const bool extern_c = head == "extern \"\"";
            if (!extern_c && head.rfind("namespace", 0) != 0) {
                const std::string name = CommandDeclaredBy(head);
                if (!name.empty()) commands.insert(name);
            }
            // extern "C" bodies are looked into and every other body is skipped. The statement is
            // cleared so that a type's trailing ';' finds it empty.
            skipping.push_back(!extern_c);
            statement.clear();
        } else if (c == '}' && parentheses == 0) {
            // Closes an extern "C" block; the guard keeps a stray '}' from popping an empty stack.
            if (!skipping.empty()) skipping.pop_back();
            statement.clear();
        } else if (c == ';' && parentheses == 0) {
            const std::string name = CommandDeclaredBy(statement);
            if (!name.empty()) commands.insert(name);
            statement.clear();
        } else {
            statement += c;
        }
    }
    return commands;
}

// Each (header, command) pair is its own entry, so the same name declared in two headers is listed
// twice.
Listing Declared() {
    Listing declared;
    for (const std::string& header : PublicHeaders())
        for (const std::string& command : CommandsDeclaredIn(ReadText(Source() / "runtime" / header)))
            declared.insert({header, command});
    return declared;
}

// What docs/commands.md lists, and the lines it could not read.
Listing Listed(const std::string& reference, std::vector<std::string>& unreadable) {
    // Only headers written in backquotes as lowercase folder/file.h are recognised.
    static const std::regex header_in_heading(R"(^#+ .*`([a-z0-9_]+/[a-z0-9_]+\.h)`)");
    static const std::regex command_line(R"(^- `([A-Za-z_][A-Za-z0-9_]*)\()");
    static const std::regex header_line(R"(^- `([a-z0-9_]+/[a-z0-9_]+\.h)`: (.*)$)");
    static const std::regex name_in_list(R"(`([A-Za-z_][A-Za-z0-9_]*)`)");
    Listing listed;
    std::string header;
    std::istringstream lines(reference);
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        // Every heading starts a new family: the header it names, or none, so commands under a
        // heading without a header become unreadable.
        if (line.rfind("#", 0) == 0) {
            header = std::regex_search(line, match, header_in_heading) ? match[1].str() : "";
        } else if (std::regex_search(line, match, header_line)) {
            const std::string names = match[2];
            for (auto it = std::sregex_iterator(names.begin(), names.end(), name_in_list); it != std::sregex_iterator();
                 ++it)
                listed.insert({match[1].str(), (*it)[1].str()});
        } else if (std::regex_search(line, match, command_line)) {
            // A command line under a heading that names no header, or before any heading, cannot
            // be placed in a family.
            if (header.empty()) {
                unreadable.push_back(line);
            } else {
                listed.insert({header, match[1].str()});
            }
        }
    }
    return listed;
}

TEST(CommandsReference, ListsEveryCommandOfThePublicHeadersAndNothingElse) {
    const Listing declared = Declared();
    // Guards against a source tree that was not found or a reader that finds nothing, where the
    // comparisons below would prove little.
    ASSERT_GT(declared.size(), 100u) << "the headers were not read";
    std::vector<std::string> unreadable;
    const Listing listed = Listed(ReadText(Source() / "docs/commands.md"), unreadable);
    // Each kind of mismatch is reported entry by entry rather than stopping at the first.
    for (const std::string& line : unreadable) ADD_FAILURE() << "a command outside any header's family: " << line;
    for (const auto& [header, command] : declared)
        if (listed.count({header, command}) == 0)
            ADD_FAILURE() << command << " (" << header << ") is missing from docs/commands.md";
    for (const auto& [header, command] : listed)
        if (declared.count({header, command}) == 0)
            ADD_FAILURE() << "docs/commands.md lists " << command << " under " << header << ", which does not declare it";
}

TEST(CommandsReference, TheDeclarationReaderFindsCommandsAndOnlyCommands) {
    const std::string header = R"(
// A comment naming NotACommand(int);
#pragma once
#define MAKE(T) bool Equal(T a, T b);
MAKE(int)
#undef MAKE
struct Shape { int Area() const; void Grow(int by) { width += by; } int width; };
enum Mode : int { kOne = 1 };
namespace detail { int Hidden(int); }
extern "C" { int Exported(void); }
using Callback = void (*)(int);
extern Shape g_shape;
extern int (*g_hook)(int);
inline int Twice(int x) { return x * 2; }
template <typename T> T Largest(T a, T b = T{}) { return a > b ? a : b; }
template <> float Parsed<float>();
constexpr int kLimit = Limit(3);
BasicString operator+(const BasicString& a, int b);
const char* Name(int code, const char* fallback = "}{;");
void helper(int);
void PLAYMUSIC(const BasicString& name, int loop);
)";
    // Expected rejections: NotACommand is in a comment, Equal in a directive, Area and Grow in a
    // struct body, Hidden in a namespace, and Callback is an alias. Also, g_shape has no
    // parenthesis, g_hook has lowercase int before it, kLimit has '=' before it, operator+ has no
    // name and helper is lowercase. Exported sits in extern "C", Parsed loses its template
    // arguments, and Name survives the "}{;" in its default.
    const std::set<std::string> expected = {"Exported", "Twice", "Largest", "Parsed", "Name", "PLAYMUSIC"};
    EXPECT_EQ(CommandsDeclaredIn(header), expected);
}

TEST(CommandsReference, TheReferenceReaderTakesFamiliesAndTheOwnUseLines) {
    std::vector<std::string> unreadable;
    // Stray comes under "# Reference", which names no header, so it is unreadable. The prose line
    // does not start with "- `" and is ignored. "## Own use" names no header, but its line carries
    // video/sprite.h itself.
    const Listing listed = Listed("# Reference\n- `Stray(x)` → nothing\n## Screen (`video/screen.h`)\n\n"
                                  "- `PresentFrame()` → nothing: shows the frame.\n"
                                  "Prose naming `NotListed(x)` is not a line.\n"
                                  "## Own use\n- `video/sprite.h`: `EmptySlot`, `BlitImage`\n",
                                  unreadable);
    const Listing expected = {
        {"video/screen.h", "PresentFrame"}, {"video/sprite.h", "EmptySlot"}, {"video/sprite.h", "BlitImage"}};
    EXPECT_EQ(listed, expected);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0], "- `Stray(x)` → nothing");
}

TEST(PublicHeaders, IncludeOnlyPublicHeaders) {
    // An installed public header that includes an internal one would not compile in a game.
    const std::set<std::string> internal = InternalHeaders();
    // Only quoted includes are checked; angle-bracket includes are left alone.
    const std::regex include_line(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const std::string& header : PublicHeaders()) {
        std::istringstream lines(ReadText(Source() / "runtime" / header));
        std::string line;
        std::smatch match;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, match, include_line)) continue;
            EXPECT_EQ(internal.count(match[1].str()), 0u) << header << " includes the internal " << match[1];
            // A quoted include must be written as its path under runtime/, so an include relative
            // to the including file's own folder fails here.
            EXPECT_TRUE(fs::exists(Source() / "runtime" / match[1].str()))
                << header << " includes " << match[1] << ", which is not a runtime header by its full path";
        }
    }
}

TEST(PublicHeaders, TheInternalListNamesHeadersThatExist) {
    // Each name in the internal list must be a header under runtime/, so a renamed or removed
    // header cannot leave its entry behind.
    for (const std::string& header : InternalHeaders())
        EXPECT_TRUE(fs::exists(Source() / "runtime" / header)) << "cmake/internal_headers.txt names " << header;
}

TEST(PublicHeaders, KorvaneHIncludesEveryPublicHeaderThroughTheGeneratedList) {
    // The generated list lives in the build tree, under a macro for the binary directory. It is
    // compared as a set with the public headers, so a missing entry and an extra one both fail.
    const std::string list = ReadText(fs::path(KORVANE_BINARY_DIR) / "include/korvane_public_headers.h");
    std::set<std::string> included;
    const std::regex include_line(R"re(#include "([^"]+)")re");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), include_line); it != std::sregex_iterator(); ++it)
        included.insert((*it)[1].str());
    const std::vector<std::string> headers = PublicHeaders();
    EXPECT_EQ(included, std::set<std::string>(headers.begin(), headers.end()));
    // korvane.h must pull the generated list in, by exactly this include text.
    EXPECT_NE(ReadText(Source() / "runtime/korvane.h").find("#include \"korvane_public_headers.h\""),
              std::string::npos);
}

}  // namespace

// korvane-replay: runs a game with a replayed input on the fixed clock and seed, writes the hashes of the
// frames it showed, and compares them with a reference. On a difference it names the first differing frame
// and saves the pictures of it: this run's, and the reference build's when that build is given.
//
// The game is started as a separate process with the runtime's environment variables (KORVANE_REPLAY,
// KORVANE_FIXED_CLOCK, KORVANE_SEED, KORVANE_FRAME_HASHES, and for pictures KORVANE_SNAPSHOT with
// KORVANE_SNAPSHOT_FRAMES); see docs/testing-games.md.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Printed to stdout by --help, and to stderr by main whenever ReadOptions returns false.
const char kUsage[] =
    "usage: korvane-replay [options] GAME REPLAY_FILE [-- GAME_ARGUMENT ...]\n"
    "\n"
    "Runs GAME headless with REPLAY_FILE as its input, on the fixed clock and a fixed seed, and writes the\n"
    "hashes of the frames it shows. With --reference, compares them with a reference hash file.\n"
    "\n"
    "  --hashes FILE         where the frame hashes go (default: GAME's file name + \".hashes\", here)\n"
    "  --reference FILE      the hash file to compare with\n"
    "  --reference-game EXE  the build that made the reference; on a difference it is run again for its\n"
    "                        picture of the first differing frame\n"
    "  --pictures FOLDER     where the pictures of the first differing frame go (default: here), as\n"
    "                        actual-N.png and reference-N.png\n"
    "  --seed N              the random seed (default 1)\n"
    "  --window              show the game's window (default: SDL's dummy video and audio drivers)\n"
    "  --timeout SECONDS     stop a run that takes longer (default 600)\n"
    "\n"
    "The game's own output goes to the hash file's name + \".log\".\n"
    "When KORVANE_GAME_RUNNER is set (for example \"qemu-arm -L /path/to/sysroot\"), GAME is started through\n"
    "that command: a game built for another CPU runs under its emulator.\n"
    "Exit status: 0 when the run ended normally (and matched the reference), 1 when frames differ,\n"
    "2 when the game could not be run or did not end normally, 3 for a wrong command line.\n";

// The process exit codes: main returns kMatch when no reference is given, and Compare picks
// kMatch, kDiffer or kRunFailed.
constexpr int kMatch = 0;
constexpr int kDiffer = 1;
constexpr int kRunFailed = 2;
constexpr int kUsageError = 3;

// Filled by ReadOptions, which makes every name handed to the game absolute; seed stays text and
// is passed through unchanged as KORVANE_SEED.
struct Options {
    std::string game;
    std::string replay;
    std::vector<std::string> game_arguments;
    std::string hashes;
    std::string reference;
    std::string reference_game;
    std::string pictures = ".";
    std::string seed = "1";
    bool window = false;
    int timeout_seconds = 600;
};

// An absolute form of a name: the game moves to its own folder, so every name handed to it must not depend on
// where the tool runs.
std::string Absolute(const std::string& name) {
    // If getcwd fails, the name comes back unchanged and still relative; in /work, "a.hashes"
    // becomes "/work/a.hashes".
    if (!name.empty() && name[0] == '/') return name;
    char here[PATH_MAX];
    if (getcwd(here, sizeof(here)) == nullptr) return name;
    return std::string(here) + "/" + name;
}

// "/opt/build/game" gives "game"; a name ending in '/' gives an empty string.
std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Options and the two positional names may come in any order. Everything after "--" goes to the
// game. A lone "-" counts as positional because an option needs more than one character. Returning
// false makes main print the usage and exit with kUsageError.
bool ReadOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Moves i past the value, so the loop never reads that value as an argument of its own.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                fprintf(stderr, "korvane-replay: %s needs a value\n", argument.c_str());
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (argument == "--") {
            for (++i; i < argc; ++i) options.game_arguments.push_back(argv[i]);
            break;
        } else if (argument == "--hashes") {
            if (!value(options.hashes)) return false;
        } else if (argument == "--reference") {
            if (!value(options.reference)) return false;
        } else if (argument == "--reference-game") {
            if (!value(options.reference_game)) return false;
        } else if (argument == "--pictures") {
            if (!value(options.pictures)) return false;
        } else if (argument == "--seed") {
            if (!value(options.seed)) return false;
        } else if (argument == "--timeout") {
            std::string text;
            if (!value(text)) return false;
            // atoi yields 0 for text that is not a number, which the check below rejects; text
            // after the digits is ignored, so "30s" gives 30.
            options.timeout_seconds = atoi(text.c_str());
            if (options.timeout_seconds < 1) {
                fprintf(stderr, "korvane-replay: --timeout needs a whole number of seconds from 1\n");
                return false;
            }
        } else if (argument == "--window") {
            options.window = true;
        } else if (argument == "--help" || argument == "-h") {
            fputs(kUsage, stdout);
            // Exits at once, before any later arguments are checked.
            exit(kMatch);
        } else if (argument.size() > 1 && argument[0] == '-') {
            fprintf(stderr, "korvane-replay: unknown option %s\n", argument.c_str());
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return false;
    options.game = Absolute(positional[0]);
    options.replay = Absolute(positional[1]);
    // The default hash file lands in the current folder, named after the game alone:
    // "/opt/build/game" gives "game.hashes". The reference is read only by this tool, so it stays
    // relative.
    if (options.hashes.empty()) options.hashes = BaseName(options.game) + ".hashes";
    options.hashes = Absolute(options.hashes);
    if (!options.reference_game.empty()) options.reference_game = Absolute(options.reference_game);
    options.pictures = Absolute(options.pictures);
    return true;
}

// One launch of a build; the environment entries are set after the fixed replay variables, so they
// can override them.
struct Run {
    std::string game;
    std::vector<std::string> environment;  // "NAME=value"
    std::string log;
};

// Runs the game to its end; returns a description of how it ended, empty for a normal end (status 0).
std::string RunGame(const Options& options, const Run& run) {
    // Flushed before fork so that text still buffered is not written a second time by the child.
    fflush(stdout);
    const pid_t child = fork();
    if (child < 0) return std::string("cannot start a process: ") + strerror(errno);
    if (child == 0) {
        // The originals close on exec, but the copies made by dup2 onto 0, 1 and 2 stay open. If
        // the log cannot be opened, the game writes to the tool's own outputs.
        const int log = open(run.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        if (input >= 0) dup2(input, 0);
        // Stand-ins and records of the caller's own environment do not leak into the run.
        for (const char* name : {"KORVANE_GPIO", "KORVANE_RECORD", "KORVANE_SNAPSHOT", "KORVANE_SNAPSHOT_FRAMES",
                                 "KORVANE_FRAME_HASHES"})
            unsetenv(name);
        // Without --window, SDL gets dummy video and audio drivers so the game can run with no
        // display.
        if (!options.window) {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        setenv("KORVANE_REPLAY", options.replay.c_str(), 1);
        setenv("KORVANE_FIXED_CLOCK", "1", 1);
        setenv("KORVANE_SEED", options.seed.c_str(), 1);
        for (const std::string& entry : run.environment) {
            const size_t equals = entry.find('=');
            setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
        // A game built for another CPU starts under the emulator that KORVANE_GAME_RUNNER names (its words
        // parted by blanks), since an emulator such as qemu-user leaves exec to the kernel.
        std::vector<std::string> runner;
        if (const char* words = getenv("KORVANE_GAME_RUNNER")) {
            std::istringstream parts(words);
            for (std::string word; parts >> word;) runner.push_back(word);
        }
        // The runner's words come first, then the game and its arguments; with "qemu-arm -L
        // /sysroot" this gives qemu-arm -L /sysroot /abs/game ...
        std::vector<char*> argv;
        for (std::string& word : runner) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(run.game.c_str()));
        for (const std::string& argument : options.game_arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        // execv takes the game's absolute name as it is; execvp searches PATH for the runner's
        // first word.
        if (runner.empty())
            execv(run.game.c_str(), argv.data());
        else
            execvp(argv[0], argv.data());
        fprintf(stderr, "cannot run %s: %s\n", run.game.c_str(), strerror(errno));
        // _exit skips the stdio flushing and atexit handlers that the child copied from the tool.
        _exit(127);
    }
    // A run that takes too long is asked to stop (the runtime ends it normally), then killed.
    const auto start = std::chrono::steady_clock::now();
    bool asked = false, killed = false;
    int status = 0;
    // Polls every 5 ms. With a timeout of 600, SIGTERM is sent once more than 600 s have passed,
    // and SIGKILL once more than 610 s have passed if the game is still running.
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        // waitpid returns 0 while the child still runs; EINTR just retries.
        if (done < 0 && errno != EINTR) return std::string("lost the game's process: ") + strerror(errno);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (!asked && elapsed > std::chrono::seconds(options.timeout_seconds)) {
            kill(child, SIGTERM);
            asked = true;
        } else if (asked && !killed && elapsed > std::chrono::seconds(options.timeout_seconds + 10)) {
            kill(child, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Once SIGTERM was sent, the run counts as stopped even if the game then exits with status 0.
    if (asked) return "it took longer than " + std::to_string(options.timeout_seconds) + " seconds and was stopped";
    if (WIFSIGNALED(status)) return "it was ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) return "it ended with status " + std::to_string(WEXITSTATUS(status));
    return "";
}

// readable tells only whether the file opened; the lines are returned without their newlines.
std::vector<std::string> Lines(const std::string& path, bool& readable) {
    std::ifstream in(path);
    readable = static_cast<bool>(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::string LastLines(const std::string& path, size_t count) {
    bool readable = false;
    const std::vector<std::string> lines = Lines(path, readable);
    std::string text;
    // Keeps at most count lines from the end, each indented by two spaces: from 20 lines with
    // count 8, indices 12 to 19. An unreadable log gives empty text.
    for (size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) text += "  " + lines[i] + "\n";
    return text;
}

// The frame number is the text before the first space; a line with no space is returned whole.
std::string FrameOf(const std::string& line) { return line.substr(0, line.find(' ')); }

bool Exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs a build once more, saving only the picture of one frame, as <pictures>/<stem>-<frame>.png.
void SavePicture(const Options& options, const std::string& game, const std::string& stem, const std::string& frame,
                 const char* whose) {
    // The log goes beside the hash file, for example "<hashes>.actual.log", so it does not
    // overwrite the main run's log.
    Run run;
    run.game = game;
    run.log = options.hashes + "." + stem + ".log";
    const std::string snapshot = options.pictures + "/" + stem + ".png";
    run.environment = {"KORVANE_SNAPSHOT=" + snapshot, "KORVANE_SNAPSHOT_FRAMES=" + frame};
    const std::string picture = options.pictures + "/" + stem + "-" + frame + ".png";
    // A picture left by an earlier run is removed first, so that the Exists check below reflects
    // this run alone.
    remove(picture.c_str());
    const std::string failure = RunGame(options, run);
    // The run also leaves its last frame under the snapshot's own name; only the asked-for frame is wanted.
    remove(snapshot.c_str());
    // The picture is expected at the snapshot's name with "-<frame>" added before ".png".
    if (Exists(picture)) {
        printf("saved %s picture of frame %s: %s\n", whose, frame.c_str(), picture.c_str());
    } else {
        printf("%s picture of frame %s could not be saved%s%s\n", whose, frame.c_str(), failure.empty() ? "" : ": ",
               failure.c_str());
    }
}

int Compare(const Options& options) {
    bool readable = false;
    const std::vector<std::string> actual = Lines(options.hashes, readable);
    // The second call overwrites readable, so only the reference decides kRunFailed; the hash file
    // was just written by a run that ended normally.
    const std::vector<std::string> expected = Lines(options.reference, readable);
    if (!readable) {
        printf("the reference %s cannot be read\n", options.reference.c_str());
        return kRunFailed;
    }
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    if (i == actual.size() && i == expected.size()) {
        printf("frames match: %zu frames\n", actual.size());
        return kMatch;
    }
    std::string frame;
    if (i < actual.size() && i < expected.size()) {
        frame = FrameOf(actual[i]);
        printf("first differing frame: %s\n  reference: %s\n  this run:  %s\n", frame.c_str(), expected[i].c_str(),
               actual[i].c_str());
    } else if (i < expected.size()) {
        frame = FrameOf(expected[i]);
        printf("first differing frame: %s\n  reference: %s\n  this run:  ended after %zu frames\n", frame.c_str(),
               expected[i].c_str(), actual.size());
    } else {
        frame = FrameOf(actual[i]);
        printf("first differing frame: %s\n  reference: ended after %zu frames\n  this run:  %s\n", frame.c_str(),
               expected.size(), actual[i].c_str());
    }
    // A failure, such as the folder already existing, is ignored; SavePicture reports whether each
    // picture appeared.
    mkdir(options.pictures.c_str(), 0755);
    SavePicture(options, options.game, "actual", frame, "this run's");
    if (!options.reference_game.empty()) {
        SavePicture(options, options.reference_game, "reference", frame, "the reference's");
    } else {
        puts("no --reference-game given: the reference's picture is not saved");
    }
    return kDiffer;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ReadOptions(argc, argv, options)) {
        fputs(kUsage, stderr);
        return kUsageError;
    }
    Run run;
    run.game = options.game;
    run.log = options.hashes + ".log";
    run.environment = {"KORVANE_FRAME_HASHES=" + options.hashes};
    // Old hashes are removed so that a game which writes none cannot pass with a stale file.
    remove(options.hashes.c_str());
    const std::string failure = RunGame(options, run);
    if (!failure.empty()) {
        printf("the run of %s did not end normally: %s\nits last lines (%s):\n%s", options.game.c_str(),
               failure.c_str(), run.log.c_str(), LastLines(run.log, 8).c_str());
        return kRunFailed;
    }
    printf("frame hashes: %s\n", options.hashes.c_str());
    // Without a reference, a normal end of the run is success.
    if (options.reference.empty()) return kMatch;
    return Compare(options);
}

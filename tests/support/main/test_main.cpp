// The test executables' own entry point (the runtime library brings a main of its own for applications).
//
// The runtime ends programs by calling exit (a runtime error before start-up exits with status 0). Inside a
// test that is meant to happen only in a forked child; should a test end the test process itself, the
// process would leave with status 0 and the unfinished run would look like a pass. So an exit of the test
// process before the tests are through is turned into a failure here. Forked children have another process
// id and exit as they like.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace {

pid_t g_test_process = 0;
bool g_tests_through = false;

void FailAnEarlyExit() {
    if (getpid() != g_test_process || g_tests_through) return;
    fprintf(stderr, "\nThe test process was ended while its tests ran (a runtime error or end outside a child).\n");
    fflush(stderr);
    _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    g_test_process = getpid();
    atexit(FailAnEarlyExit);
    ::testing::InitGoogleTest(&argc, argv);
    const int failures = RUN_ALL_TESTS();
    g_tests_through = true;
    return failures;
}

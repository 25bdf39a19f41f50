// A session peer driven by a script, for tests that run hosts and clients as separate processes.
//
// NET_PEER_SCRIPT holds steps separated by ';', words by blanks. Each step prints one line:
//   host PORT | join PORT          "host: R" / "join: R" (joins 127.0.0.1)
//   create NAME                    "create NAME: ID"
//   send FROM TO TEXT              "send: R"
//   recv ID                        waits up to 10 s: "recv ID: TEXT from SENDER", or "recv ID: none"
//   quiet ID MS                    "quiet ID: yes" when nothing arrives within MS, else "quiet ID: TEXT"
//   count | idat I | name ID       "count: N" / "idat I: ID" / "name ID: NAME"
//   remove ID                      "remove ID"
//   left                           waits up to 10 s: "left: ID" (0 when none)
//   running                        "running: R"
//   touch FILE | waitfile FILE     makes FILE / waits up to 20 s for it: "waitfile FILE: yes|no"
//   leave | sleep MS
//   die                            ends the process at once with SIGKILL, as a crash or a pulled plug would
// The program then ends through EndProgram.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "frame/program.h"
#include "net/net_session.h"
#include "net/socket_calls.h"

namespace {

void Pause(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

int Number(const std::vector<std::string>& words, size_t index) {
    return index < words.size() ? atoi(words[index].c_str()) : 0;
}

void RunStep(const std::vector<std::string>& words) {
    const std::string& verb = words[0];
    const std::string argument = words.size() > 1 ? words[1] : "";
    if (verb == "host") {
        printf("host: %d\n", HostSession(Number(words, 1)));
    } else if (verb == "join") {
        printf("join: %d\n", JoinSession(BasicString("127.0.0.1"), Number(words, 1)));
    } else if (verb == "create") {
        printf("create %s: %d\n", argument.c_str(), CreatePlayer(BasicString(argument.c_str())));
    } else if (verb == "send") {
        const std::string text = words.size() > 3 ? words[3] : "";
        printf("send: %d\n", SendText(Number(words, 1), Number(words, 2), BasicString(text.c_str())));
    } else if (verb == "recv") {
        for (int waited = 0; waited < 10000; waited += 5) {
            const BasicString text = ReceiveText(Number(words, 1));
            if (!text.empty()) {
                printf("recv %s: %s from %d\n", argument.c_str(), text.c_str(), LastSender());
                return;
            }
            Pause(5);
        }
        printf("recv %s: none\n", argument.c_str());
    } else if (verb == "quiet") {
        Pause(Number(words, 2));
        const BasicString text = ReceiveText(Number(words, 1));
        printf("quiet %s: %s\n", argument.c_str(), text.empty() ? "yes" : text.c_str());
    } else if (verb == "count") {
        printf("count: %d\n", PlayerCount());
    } else if (verb == "idat") {
        printf("idat %s: %d\n", argument.c_str(), PlayerIdAt(Number(words, 1)));
    } else if (verb == "name") {
        printf("name %s: %s\n", argument.c_str(), PlayerName(Number(words, 1)).c_str());
    } else if (verb == "remove") {
        RemovePlayer(Number(words, 1));
        printf("remove %s\n", argument.c_str());
    } else if (verb == "left") {
        int32_t id = 0;
        for (int waited = 0; waited < 10000 && id == 0; waited += 5) {
            id = NextLeftPlayer();
            if (id == 0) Pause(5);
        }
        printf("left: %d\n", id);
    } else if (verb == "running") {
        printf("running: %d\n", IsSessionRunning());
    } else if (verb == "touch") {
        if (FILE* file = fopen(argument.c_str(), "w")) fclose(file);
        printf("touch\n");
    } else if (verb == "waitfile") {
        bool found = false;
        for (int waited = 0; waited < 20000 && !found; waited += 5) {
            found = access(argument.c_str(), F_OK) == 0;
            if (!found) Pause(5);
        }
        printf("waitfile %s: %s\n", argument.c_str(), found ? "yes" : "no");
    } else if (verb == "leave") {
        LeaveSession();
        printf("leave\n");
    } else if (verb == "die") {
        fflush(stdout);
        kill(getpid(), SIGKILL);
    } else if (verb == "sleep") {
        Pause(Number(words, 1));
    } else {
        printf("unknown step %s\n", verb.c_str());
    }
}

}  // namespace

void ApplicationMain() {
    const char* script = getenv("NET_PEER_SCRIPT");
    for (const std::string& step : Split(script != nullptr ? script : "", ';')) {
        const std::vector<std::string> words = Split(step, ' ');
        if (!words.empty()) RunStep(words);
        fflush(stdout);
    }
    EndProgram();
}

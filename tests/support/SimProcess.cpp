#include "support/SimProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#ifndef RECORDER_SIM_PATH
#define RECORDER_SIM_PATH "recorder-sim"
#endif

SimProcess::SimProcess(std::vector<std::string> args) {
    // Close-on-exec, so that a second simulator does not inherit this one's input and keep it
    // open past our CloseStdin.
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        return;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    // A recorder with an injected fault keeps its own time-outs: after a silence it listens
    // again only once the program has been quiet for its inner time-out.
    const bool faulty = std::find(args.begin(), args.end(), "--fault") != args.end();
    for (const char* option : {"--inner-timeout-ms", "--download-timeout-ms"})
        if (!faulty && std::find(args.begin(), args.end(), option) == args.end())
            args.insert(args.end(), {option, std::to_string(10 * WaitMs)});
    args.insert(args.begin(), RECORDER_SIM_PATH);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, RECORDER_SIM_PATH, &fa, nullptr, argv.data(), environ) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
}

SimProcess::~SimProcess() {
    if (port_ >= 0)
        close(port_);
    if (stdin_ >= 0)
        close(stdin_);
    if (ExitCode(3000) == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0)
        close(stdout_);
}

std::string SimProcess::ReadLine(int timeoutMs) {
    std::string line;
    if (stdout_ < 0)
        return line;
    char c;
    pollfd p{stdout_, POLLIN, 0};
    while (poll(&p, 1, timeoutMs) > 0 && read(stdout_, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

std::string SimProcess::Path() {
    if (!pathRead_)
        path_ = ReadLine(WaitMs);
    pathRead_ = true;
    return path_;
}

std::string SimProcess::AgeSequence(int seconds) {
    Path(); // the path comes first
    if (!Running())
        return {}; // a write would end the test with SIGPIPE
    const std::string line = "+" + std::to_string(seconds) + "\n";
    if (stdin_ < 0 || write(stdin_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        return {};
    return ReadLine(WaitMs);
}

bool SimProcess::OpenPort() {
    const std::string path = Path();
    if (path.empty())
        return false;
    port_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (port_ < 0)
        return false;
    termios t{};
    tcgetattr(port_, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, B4800); // a pseudo-terminal has no rate; model 2's, for form's sake
    tcsetattr(port_, TCSANOW, &t);
    return true;
}

std::vector<uint8_t> SimProcess::Exchange(const std::vector<uint8_t>& out, std::size_t want, int timeoutMs) {
    if (!out.empty() && write(port_, out.data(), out.size()) != static_cast<ssize_t>(out.size()))
        return {};
    std::vector<uint8_t> got;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < want && std::chrono::steady_clock::now() < end) {
        pollfd p{port_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            uint8_t buf[512];
            const ssize_t r = read(port_, buf, std::min(sizeof buf, want - got.size()));
            if (r > 0)
                got.insert(got.end(), buf, buf + r);
        }
    }
    return got;
}

// True once the program has ended and been waited for (or never started).
bool SimProcess::Reaped() {
    if (pid_ <= 0)
        return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0)
        return false;
    exitCode_ = r == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    pid_ = -1; // never waited for, nor killed, again: the id may be reused
    return true;
}

bool SimProcess::Running() {
    return !Reaped();
}

int SimProcess::ExitCode(int timeoutMs) {
    for (int i = 0; i <= timeoutMs / 10; ++i) {
        if (Reaped())
            return exitCode_;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

void SimProcess::CloseStdin() {
    if (stdin_ >= 0)
        close(stdin_);
    stdin_ = -1;
}

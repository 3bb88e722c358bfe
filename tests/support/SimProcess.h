#pragma once
// recorder-sim as a child process. It serves its recorder on a pseudo-terminal whose path is
// the first line it prints, and ends at the end of its standard input: the destructor closes
// that, and kills the program if it has not ended 3 s later.
//
// Both processes run on a machine that may be loaded: the waits here for what the simulator
// does are safety nets of a minute, and the recorder waits as long for the program inside an
// exchange and for its answer to a block (--inner-timeout-ms, --download-timeout-ms), so that
// a stall of either process is not taken for a program that went quiet. A recorder with an
// injected fault (--fault) keeps its own time-outs, which its recovery from the fault needs; a
// test that wants them otherwise names those options itself.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SimProcess {
public:
    // Starts recorder-sim with these arguments.
    explicit SimProcess(std::vector<std::string> args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The longest wait for something the simulator does.
    static constexpr int WaitMs = 60000;

    // The pseudo-terminal's path, the first line of output; empty when none came within WaitMs.
    std::string Path();
    // Opens that path as a raw port, for tests that speak to the recorder byte by byte.
    bool OpenPort();
    // Writes `out` to the port, then reads until `want` bytes came or timeoutMs passed (a short
    // time-out only where nothing is to come).
    std::vector<uint8_t> Exchange(const std::vector<uint8_t>& out, std::size_t want, int timeoutMs = WaitMs);

    bool Running();
    // Lets the started sequence age by seconds (a line "+seconds" on its input) and returns the
    // line it answers, "start DD.MM.YYYY HH:MM:SS, N measurements" or "not aged: ..."; empty when
    // none came within WaitMs.
    std::string AgeSequence(int seconds);

    // The exit code (128 after a signal, 127 when it could not start), or -1 while it still
    // runs after timeoutMs.
    int ExitCode(int timeoutMs);
    // End of input: the simulator ends.
    void CloseStdin();

private:
    bool Reaped();
    // The next line of output without its line end; what came when none ends within timeoutMs.
    std::string ReadLine(int timeoutMs);

    pid_t pid_ = -1;
    int exitCode_ = 127;
    int stdin_ = -1;
    int stdout_ = -1;
    int port_ = -1;
    bool pathRead_ = false;
    std::string path_;
};

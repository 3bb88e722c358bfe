#pragma once
// A port on 127.0.0.1 where nothing listens, for as long as this lives: a socket bound to it that
// never listens, so a connection is refused. A port merely freed again may be handed at once to a
// server of another test process running beside this one.
#include <cstdint>

class ClosedPort {
public:
    ClosedPort();
    ~ClosedPort();
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be had.
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

/*
 * Feeds the engine one byte at a time and drains its output after each, so answers keep their
 * order.
 */
#include "support/SimWire.h"

std::vector<uint8_t> SimWire::Send(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> got;
    for (uint8_t b : bytes) {
        e.Receive(t, b);
        for (const recsim::OutByte& o : e.TakeOutput()) {
            timed.push_back(o);
            got.push_back(o.byte);
        }
    }
    return got;
}

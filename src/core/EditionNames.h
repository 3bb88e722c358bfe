#pragma once
// Names of the editions built from this code base, indexed by EditionIndex (0: none), and the
// edition this program runs as. The names serve as window titles, registry key names and the
// hand-off between sibling editions.
#include <QString>
#include <array>
#include <cstdint>

extern uint8_t EditionIndex; // 1 to 7, index into EditionNames; 0 before start-up

extern const std::array<QString, 8> EditionNames;

// EditionNames[index], empty for an index outside the table.
QString EditionName(int index);

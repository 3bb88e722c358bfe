#pragma once
// Names of the editions built from this code base, indexed by EditionIndex (0: none).
// They serve as window titles, registry key names and the hand-off between sibling editions.
#include <QString>
#include <array>

extern const std::array<QString, 8> EditionNames;

// EditionNames[index], empty for an index outside the table.
QString EditionName(int index);

/*
 * Holds the edition number and a name table whose entry 0 is empty.
 */
#include "core/EditionNames.h"

uint8_t EditionIndex = 0;

const std::array<QString, 8> EditionNames{
    QString(),
    QStringLiteral("Solvane"),
    QStringLiteral("Pantrell"),
    QStringLiteral("Tornelo"),
    QStringLiteral("Ulq"),
    QStringLiteral("Vestrel"),
    QStringLiteral("Drovika"),
    QStringLiteral("Pebrin"),
};

QString EditionName(int index) {
    // Tested before the cast, since -1 as size_t would become a huge index; 8 is the first value
    // refused at the top.
    if (index < 0 || index >= static_cast<int>(EditionNames.size()))
        return {};
    return EditionNames[static_cast<std::size_t>(index)];
}

#pragma once
// What can stand at a name the program made, other than a regular file of its own: the kinds
// a test plants there to check that nothing is followed, waited on or taken as missing.
#include <QString>

#include <span>
#include <sys/types.h>

struct TPlantedKind {
    const char* What;
    // Puts this kind at At; Outside is a regular file elsewhere (a link's target).
    bool (*Plant)(const QString& At, const QString& Outside);
    mode_t Kind;     // what lstat then shows
    const char* Why; // what the program says is there
};

// A link to a file outside, a link to nothing, a FIFO, a folder and a socket.
std::span<const TPlantedKind> PlantedKinds();

// Takes away whatever was planted at At (a folder with what is in it, never what a link leads to).
void Unplant(const QString& At);

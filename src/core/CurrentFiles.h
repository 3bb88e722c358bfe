#pragma once
// The names of the connected recorder's files and of the measurement converted last, as the
// main window keeps them: the connect sets them, the retrieval, reconversion, groups and online
// frames read them. The application registers its implementation at start; tests register a
// fake.
#include <QString>

// The connected recorder's files, set by the connect sequence.
struct TMainFormFiles {
    QString RecorderName; // the recorder the window shows
    QString RidFileName;
    QString MidFileName;
    QString RbdFileName;
    int SeqNr = 0; // the current sequence number
};

// The reconversion's numbered copy: whether the data converted last were a numbered copy,
// which file, and how many numbered copies the sequence has.
struct TNumberedCopyState {
    bool NumberedCopy = false;
    QString FileName;
    int CopyCount = 0;
};

class ICurrentFiles {
public:
    virtual ~ICurrentFiles() = default;
    virtual TMainFormFiles& MainFormFiles() = 0;
    virtual TNumberedCopyState& NumberedCopyState() = 0;
    // The current measurement file (full name, .MID).
    virtual QString MidFileName() { return MainFormFiles().MidFileName; }
};

// The registered files, or values kept here until one is registered.
ICurrentFiles& CurrentFiles();
void SetCurrentFiles(ICurrentFiles* Files);
// Unregisters and clears the values kept here.
void ResetCurrentFiles();

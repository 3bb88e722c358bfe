#pragma once
// Opens a file with the program the desktop associates with it.
#include <QString>
#include <QUrl>
#include <functional>

// Opens FileName with its associated program. When that fails, tells the user why (the file
// is missing, or no program is associated with its kind) and opens the file's folder instead
// when that exists. True when the file itself was opened.
bool ShellOpenFile(const QString& FileName);

// The text shown for a shell failure code; empty for codes without one.
QString ShellErrorText(int Code);
// What ShellOpenFile tells when FileName could not be opened: the shell's text, then the file's
// name and the folder it was looked for in (Exists: the file is there but no program opens it).
QString ShellOpenFailureText(const QString& FileName, bool Exists);

// Tests replace the desktop's open call (it returns whether the URL was handed on).
void SetShellOpenFunction(std::function<bool(const QUrl&)> open);
void ResetShellOpenFunction();

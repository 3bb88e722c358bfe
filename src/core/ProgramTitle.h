#pragma once
// The program's title as the reports, file heads and captions carry it: edition and version,
// which the application knows. The application sets it at start; tests set their own.
#include <QString>
#include <functional>

// The title the registered source gives; the application name until one is set.
QString ProgramTitle();
void SetProgramTitle(std::function<QString()> Title);
void ResetProgramTitle();

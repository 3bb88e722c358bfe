/*
 * Calls the registered function anew for each request; there is no lock, so register it before
 * other threads ask.
 */
#include "core/ProgramTitle.h"

#include <QCoreApplication>

namespace {

std::function<QString()> source;

} // namespace

QString ProgramTitle() { return source ? source() : QCoreApplication::applicationName(); }
void SetProgramTitle(std::function<QString()> Title) { source = std::move(Title); }
void ResetProgramTitle() { source = nullptr; }

/*
 * Keeps one unowned program-wide pointer; each registration replaces the previous one.
 */
#include "sequence/FumaroProgram.h"

namespace {
IFumaroProgram* registered = nullptr;
} // namespace

void SetFumaroProgram(IFumaroProgram* Program) { registered = Program; }

IFumaroProgram* FumaroProgram() { return registered; }

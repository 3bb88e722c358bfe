#pragma once
// The one place where a colour of the set-up lines ($00BBGGRR, or a negative system colour)
// becomes a Qt colour, and back.
#include "conversion/Data.h"

#include <QColor>

QColor ColorFromTColor(TColor Color);
TColor TColorFromColor(const QColor& Color);

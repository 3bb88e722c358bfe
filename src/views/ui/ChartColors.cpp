/*
 * Packs colours with red in the lowest byte, then green, then blue, and unpacks them the same way:
 * 0x0000FF is red, and 0xFF8000 gives red 0, green 128, blue 255.
 */
#include "views/ui/ChartColors.h"

QColor ColorFromTColor(TColor Color) {
    if (Color < 0)
        return QColor(Qt::black);  // system colours: the chart's text colour
    const auto c = static_cast<uint32_t>(Color);
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

TColor TColorFromColor(const QColor& Color) {
    return static_cast<TColor>(static_cast<uint32_t>(Color.red()) | (static_cast<uint32_t>(Color.green()) << 8) |
                               (static_cast<uint32_t>(Color.blue()) << 16));
}

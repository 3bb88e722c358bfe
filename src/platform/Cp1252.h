#pragma once
// Windows-1252 single-byte text: the encoding of every text file the recorders and the
// program exchange. Table-driven both ways so large files convert at memory speed.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace Cp1252 {

// Characters without a Windows-1252 byte become '?'.
QByteArray fromUnicode(QStringView text);
QString toUnicode(QByteArrayView bytes);

// Single characters (the byte tables behind the two calls above).
char16_t toUnicodeChar(uint8_t byte) noexcept;
uint8_t fromUnicodeChar(char16_t ch) noexcept;  // '?' when unmappable

// Encodes into dest, which must hold text.size() bytes; returns the bytes written
// (fewer than text.size() when surrogate pairs occur: one '?' per pair).
qsizetype encodeTo(QStringView text, char* dest) noexcept;

}  // namespace Cp1252

#pragma once
// Reading settings values that must fit the variable they go into: a value that is not a
// number, or lies outside the variable's range, counts as missing and gives the default.
#include "platform/IniFile.h"

#include <QString>

inline int ReadIntInRange(const IniFile& Ini, const QString& Section, const QString& Key, int Default,
                          int Min, int Max) {
    const int value = Ini.ReadInteger(Section, Key, Default);
    return value < Min || value > Max ? Default : value;
}

inline uint16_t ReadWord(const IniFile& Ini, const QString& Section, const QString& Key, uint16_t Default) {
    return static_cast<uint16_t>(ReadIntInRange(Ini, Section, Key, Default, 0, 0xFFFF));
}

inline uint8_t ReadByte(const IniFile& Ini, const QString& Section, const QString& Key, uint8_t Default) {
    return static_cast<uint8_t>(ReadIntInRange(Ini, Section, Key, Default, 0, 0xFF));
}

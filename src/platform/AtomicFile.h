#pragma once
// Replacing a file so that a failed write never costs the earlier one.
#include <QString>
#include <cstdint>
#include <span>

// Writes Bytes to a temporary file beside Path and renames it over Path once every byte is on
// disk. False, Path untouched and no temporary left, otherwise; ErrorText gets path and reason.
bool WriteFileAtomically(const QString& Path, std::span<const uint8_t> Bytes, QString* ErrorText = nullptr);

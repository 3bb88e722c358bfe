#pragma once
// Short reads and acts on the current recorder that the connect and the retrieval workers
// share: its model and firmware, registers of its memory images, the port's release, and
// the write of the ID image back as its settings.
#include "core/LoggerType.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace RecorderState {

TLoggerType model();
int modelNr();
uint8_t firmware();
bool isModel(std::initializer_list<int> models);

// A register the image does not hold reads as 0 and is not written.
uint8_t imageReg(std::span<const uint8_t> image, int reg);
void setImageReg(std::vector<uint8_t>& image, int reg, uint8_t value);

// Box-family models keep the box powered, the others close the port; LastComError survives.
void releasePort();
// The status panel's text after a run: "PowOn" for box-family models, else empty.
QString boxPanelText();

// Writes the ID image back as the settings with run mode `mode`, the power-down counts (and
// register 39 when clearReg39) cleared and a fresh CRC. shortForm: the recorder takes the
// three-byte update (CRC and mode) rather than the whole block.
bool writeSettingsFromRid(uint8_t mode, bool clearReg39, bool shortForm);
// The progress line that ends the settings write; a failed write also shows its box.
QString settingsWriteLine(bool ok);
void reportSettingsWriteFault();

} // namespace RecorderState

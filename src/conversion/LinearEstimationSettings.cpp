/*
 * Holds the linear-estimation switches of the four quantities: one function resets them all in the
 * shared conversion settings, the other two move a single record from or to an ini file under the
 * caller's key prefix. Reading and writing spell the same keys separately, so a renamed key must
 * be changed in both.
 */
#include "conversion/LinearEstimationSettings.h"

#include "conversion/ConversionSettings.h"
#include "conversion/OffsetSettings.h"
#include "platform/IniFile.h"

// Assigning {} applies the record's own member initialisers, so a switch added there is reset here
// without further work.
void ResetLinearEstimationSettings() {
    TConversionSettings& s = ConversionSettings();
    s.TempLinearEstimation = {};
    s.TiLinearEstimation = {};
    s.PressLinearEstimation = {};
    s.LightLinearEstimation = {};
}

void ReadLinearEstimationSettings(TLinearEstimationRecord& Rec, const IniFile& Ini, const QString& Prefix) {
    const QString section = QString::fromLatin1(MeasurmentsSection);
    Rec.On = Ini.ReadBool(section, Prefix + QStringLiteral("OCRLinCalcOn"), false);
    Rec.AtRetrieve = Ini.ReadBool(section, Prefix + QStringLiteral("OCRLinCalcAtRetrieve"), false);
}

void WriteLinearEstimationSettings(const TLinearEstimationRecord& Rec, IniFile& Ini, const QString& Prefix) {
    const QString section = QString::fromLatin1(MeasurmentsSection);
    Ini.WriteBool(section, Prefix + QStringLiteral("OCRLinCalcOn"), Rec.On);
    Ini.WriteBool(section, Prefix + QStringLiteral("OCRLinCalcAtRetrieve"), Rec.AtRetrieve);
}

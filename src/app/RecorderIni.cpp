/*
 * Moves a recorder's settings between its INI file and the program-wide ConversionSettings and
 * NmsDefinition. keyGroups turns the current recorder's model and variant into flags, and
 * ReadRecorderIni and WriteRecorderIni test the same flags, so an optional group of keys is read
 * and written for the same recorders. Each function that takes a file name locks the file, loads
 * it into an IniFile, reads or changes values there and ends in saveTo. A full read or write needs
 * CurrentLogger and fails with a text without it. The reconversion counter and the conversion
 * statistics have smaller functions that follow the same steps without looking at the model.
 */
#include "app/RecorderIni.h"

#include "app/SettingsIo.h"
#include "conversion/ConversionSettings.h"
#include "conversion/LinearEstimationSettings.h"
#include "conversion/OffsetSettings.h"
#include "core/CurrentLogger.h"
#include "operations/Data2PC.h"
#include "recorder/MemoryImages.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <vector>


namespace {

// Section names are part of the file format. sRecon and sSeqRecon are easy to mix up: the first
// holds the last conversion range, the second one reconversion counter per measurement sequence
// number.
const QString sPath = QStringLiteral("Path");
const QString sMeas = QString::fromLatin1(MeasurmentsSection);
const QString sCommunication = QStringLiteral("Communication");
const QString sOor = QStringLiteral("OOR");
const QString sRecon = QStringLiteral("LastReconUserDef");
const QString sSeqRecon = QStringLiteral("SeqReconNr");
const QString sLogic = QStringLiteral("LogicLevel");
const QString sFreeze = QStringLiteral("FreezeDef");
const QString sHistory = QStringLiteral("History");

// Which keys a recorder has, by its model and connected variant.
struct KeyGroups {
    bool pressure = false;
    bool light = false;
    bool salinity = false;
    bool angle3D = false;  // model 8
    bool tilt = false;     // models 17..20
    bool angle2D = false;  // models 11, 14, 17..20
    bool magnetic = false; // models 12, 18..20
    // Set for any model connected as a variant with index 2; brings the temperature correction
    // switch and the fixed reference temperature.
    bool pressureOnly = false;
    bool ctPressure = false;   // "CTPref": models 6, 25 as themselves or as their CT variant
    bool userSalinity = false; // its switch: models 6, 25 that are no variant
    bool ctdOor = false;       // conductivity and salinity limits: models 6, 10, 25
    bool xyOor = false; // models 8, 11, 12, 14
    bool zOor = false;  // model 8
    // Model 33; its transmission time is kept beside the conversion range.
    bool transmitter = false;
    // Models 9, 10 and 14.
    bool logic = false;
    // Kept because the default end of the conversion range comes from this model's row in
    // LoggerTypeTable.
    TLoggerType model = KvoBrivoNr;
};

// Fills the flags from the model number and the variant index. CurrentLogger must not be null
// here; both callers test it first. Model 6 as itself gets salinity, ctdOor, ctPressure and
// userSalinity. As a variant with index 3 it keeps ctPressure but loses userSalinity, and with
// index 2 it has neither of those two but gets pressureOnly.
KeyGroups keyGroups() {
    KeyGroups g;
    const TLoggerType m = CurrentLogger->GetLoggerType();
    const int n = static_cast<int>(m);
    g.model = m;
    g.pressure = LoggerHasPressure[m];
    g.light = n == 22;
    g.salinity = n == 6 || n == 10;
    g.angle3D = n == 8;
    // Must be set before angle2D, which includes the tilt models. Models 18 to 20 end up with
    // tilt, angle2D and magnetic together, so their shared switches are stored under several
    // names.
    g.tilt = n >= 17 && n <= 20;
    g.angle2D = n == 11 || n == 14 || g.tilt;
    g.magnetic = n == 12 || (n >= 18 && n <= 20);
    const bool variant = CurrentLogger->IsTVariant();
    g.pressureOnly = variant && CurrentRecorder().VariantIndex == 2;
    const bool ctd = n == 6 || n == 25;
    g.ctPressure = ctd && (!variant || CurrentRecorder().VariantIndex == 3);
    g.userSalinity = ctd && !variant;
    g.ctdOor = n == 6 || n == 10 || n == 25;
    g.xyOor = n == 8 || n == 11 || n == 12 || n == 14;
    g.zOor = n == 8;
    g.transmitter = n == 33;
    g.logic = n == 9 || n == 10 || n == 14;
    return g;
}

// The position of a letter is the index into the settings arrays, so the order ties a stored key
// to its axis.
const char* const axisLetters[3] = {"X", "Y", "Z"};
const char* const magneticLetters[3] = {"U", "V", "W"};

// Joins up to three parts into a key name, with unused parts left empty: "Stat", "X", "_min" gives
// "StatX_min", and "U", "", "DVMax" gives "UDVMax", the temperature key.
QString key(const char* a, const char* b = "", const char* c = "") {
    return QLatin1String(a) + QLatin1String(b) + QLatin1String(c);
}

// One out-of-range row: raw limits of the user source and engineering-unit limits.
struct OorKeys {
    const char* letter; // "" for temperature, "P", "C", "X" ..
    int dvChannel;
    int uvChannel; // -1: none
    int uvMax;
    int uvMin;
};

// Loads one row into the limits. The DV limits go only into the DvSourceUser slot, so those of the
// other sources stay as they are whichever source is selected. Their defaults, 4090 and 10, are
// the same for each row, while the UV defaults come from the row itself.
void readOorRow(const IniFile& ini, const OorKeys& k) {
    ConversionSettings().DvLimitMax[k.dvChannel][DvSourceUser] =
        ReadWord(ini, sOor, key("U", k.letter, "DVMax"), 4090);
    ConversionSettings().DvLimitMin[k.dvChannel][DvSourceUser] =
        ReadWord(ini, sOor, key("U", k.letter, "DVMin"), 10);
    if (k.uvChannel >= 0) {
        ConversionSettings().UvLimits[k.uvChannel].Max =
            ini.ReadInteger(sOor, key("U", k.letter, "UVMax"), k.uvMax);
        ConversionSettings().UvLimits[k.uvChannel].Min =
            ini.ReadInteger(sOor, key("U", k.letter, "UVMin"), k.uvMin);
    }
}

// Counterpart of readOorRow: the same key names and the same user slot, so a limit written here is
// found again on the next read.
void writeOorRow(IniFile& ini, const OorKeys& k) {
    ini.WriteInteger(sOor, key("U", k.letter, "DVMax"),
                     ConversionSettings().DvLimitMax[k.dvChannel][DvSourceUser]);
    ini.WriteInteger(sOor, key("U", k.letter, "DVMin"),
                     ConversionSettings().DvLimitMin[k.dvChannel][DvSourceUser]);
    if (k.uvChannel >= 0) {
        ini.WriteInteger(sOor, key("U", k.letter, "UVMax"), ConversionSettings().UvLimits[k.uvChannel].Max);
        ini.WriteInteger(sOor, key("U", k.letter, "UVMin"), ConversionSettings().UvLimits[k.uvChannel].Min);
    }
}

// The out-of-range rows of a model, in the file's order.
std::vector<OorKeys> oorRows(const KeyGroups& g) {
    // Each row ends with the maximum before the minimum: 55 and -5 are the upper and lower
    // temperature defaults. Temperature is listed for every model, the others by flag. Model 8
    // gets temperature, X, Y and Z, plus pressure if its table entry says so.
    std::vector<OorKeys> rows{{"", OorDvChannel::Temp, OorUvChannel::Temp, 55, -5}};
    if (g.pressure)
        rows.push_back({"P", OorDvChannel::Press, OorUvChannel::Press, 900, 0});
    if (g.ctdOor)
        rows.push_back({"C", OorDvChannel::Cond, OorUvChannel::Cond, 70, 4});
    if (g.xyOor) {
        rows.push_back({"X", OorDvChannel::Axis1, OorUvChannel::Axis1, 180, 0});
        rows.push_back({"Y", OorDvChannel::Axis2, OorUvChannel::Axis2, 180, 0});
    }
    if (g.zOor)
        rows.push_back({"Z", OorDvChannel::Axis3, OorUvChannel::Axis3, 180, 0});
    return rows;
}

// Reads the user and statistic ranges of three axes. The two kinds differ in key form and
// defaults: angle axis X uses "N_Xmin" with 1500, magnetic axis U uses "Umin" with 15000. Because
// the letters differ, both sets can share one section on models that have both.
void readAxisRanges(const IniFile& ini, TAxisUserSettings& a, const char* const letters[3], bool magnetic) {
    const int lo = magnetic ? 15000 : 1500;
    const int hi = magnetic ? 25000 : 2500;
    for (int i = 0; i < 3; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        if (magnetic) {
            a.UserMin[idx] = ini.ReadInteger(sMeas, key(letters[i], "min"), lo);
            a.UserMax[idx] = ini.ReadInteger(sMeas, key(letters[i], "max"), hi);
        } else {
            a.UserMin[idx] = ini.ReadInteger(sMeas, key("N_", letters[i], "min"), lo);
            a.UserMax[idx] = ini.ReadInteger(sMeas, key("N_", letters[i], "max"), hi);
        }
    }
    // The origins have no keys of their own, so they are derived anew on each read. This has to
    // follow the loop above, so that the function gets the ranges just read and not those of the
    // previous recorder.
    DeriveAxisOrigins(a);
    for (int i = 0; i < 3; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        a.StatMin[idx] = ini.ReadInteger(sMeas, key("Stat", letters[i], "_min"), lo);
        // The third magnetic axis has its own default: a missing "StatW_max" gives 17000, while
        // "StatU_max" and "StatV_max" give 25000.
        a.StatMax[idx] =
            ini.ReadInteger(sMeas, key("Stat", letters[i], "_max"), magnetic && i == 2 ? 17000 : hi);
    }
}

// Stores only the user ranges. The "Stat" keys that readAxisRanges also reads are written by
// WriteConversionStatistics, so saving the settings leaves them alone.
void writeAxisRanges(IniFile& ini, const TAxisUserSettings& a, const char* const letters[3], bool magnetic) {
    for (int i = 0; i < 3; ++i) {
        const auto idx = static_cast<std::size_t>(i);
        if (magnetic) {
            ini.WriteInteger(sMeas, key(letters[i], "min"), a.UserMin[idx]);
            ini.WriteInteger(sMeas, key(letters[i], "max"), a.UserMax[idx]);
        } else {
            ini.WriteInteger(sMeas, key("N_", letters[i], "min"), a.UserMin[idx]);
            ini.WriteInteger(sMeas, key("N_", letters[i], "max"), a.UserMax[idx]);
        }
    }
}

// Error is optional, so the text is dropped when the caller passed none. Returning false lets
// callers report and leave in one statement.
bool failWith(QString* Error, const QString& text) {
    if (Error)
        *Error = text;
    return false;
}

bool saveTo(IniFile& ini, QString* Error) {
    if (!ini.UpdateFile())
        return failWith(Error, ini.errorText());
    return true;
}

} // namespace

bool ReadRecorderIni(const QString& FileName, TRecorderIniSaved& Saved, TRecentList& RecentMeasurements,
                     QString* Error) {
    // Checked before the file is locked or opened, because keyGroups dereferences CurrentLogger.
    if (!CurrentLogger)
        return failWith(Error, QStringLiteral("No recorder model for the settings file ") + FileName);
    // Taken before the file is loaded and kept until the function returns, so that loading and the
    // final save fall under one lock. Being declared before ini, it is also released after ini is
    // destroyed.
    const auto lock = LockIniFile(FileName);
    IniFile ini(FileName);
    // This test comes before the first assignment, so a file that cannot be loaded leaves Saved,
    // the program-wide settings and the recent list unchanged.
    if (!ini.loadErrorText().isEmpty())
        return failWith(Error, ini.loadErrorText());
    const KeyGroups g = keyGroups();

    // What the file says of the last retrieval goes to the caller through Saved and not into
    // CurrentRecorder, although WriteRecorderIni takes the two counts from there.
    Saved.DataPath = ini.ReadString(sPath, QStringLiteral("DataPath"), QString());
    Saved.LastUplSeqNr = ini.ReadInteger(sMeas, QStringLiteral("LastUplSeqNr"), 0);
    Saved.LastUplNrData = ini.ReadInteger(sMeas, QStringLiteral("LastUplNrData"), 0);
    Saved.LastUplNrByte = ini.ReadInteger(sMeas, QStringLiteral("LastUplNrByte"), 0);

    ReadOffsetSettings(ConversionSettings().TempOffset, ini, QStringLiteral("T"), false,
                       QStringLiteral("Temp"));
    ReadLinearEstimationSettings(ConversionSettings().TempLinearEstimation, ini, QStringLiteral("Temp"));
    if (g.pressure) {
        ReadOffsetSettings(ConversionSettings().PressOffset, ini, QStringLiteral("P"), false,
                           QStringLiteral("Press"));
        // Key names are matched as spelled here, "Adjus" included. A change on one side only would
        // make stored values unfindable, and the default would silently take their place.
        ConversionSettings().DensityAdjustAtRetrieve =
            ini.ReadBool(sMeas, QStringLiteral("DensityAdjusAtRetrieve"), true);
        ConversionSettings().UseSeawaterDensity = ini.ReadBool(sMeas, QStringLiteral("UseSWD"), true);
        ReadLinearEstimationSettings(ConversionSettings().PressLinearEstimation, ini, QString());
    }
    if (g.light) {
        ReadOffsetSettings(ConversionSettings().LightOffset, ini, QStringLiteral("L"), false,
                           QStringLiteral("Light"));
        ReadLinearEstimationSettings(ConversionSettings().LightLinearEstimation, ini,
                                     QStringLiteral("Light"));
    }
    if (g.salinity)
        ReadOffsetSettings(ConversionSettings().SalOffset, ini, QStringLiteral("Sal"), true,
                           QStringLiteral("Sal"));

    // The angle adjustments and their switches are one set of values under every name the
    // model has; the later names are read last.
    TAxisUserSettings& angles = ConversionSettings().AngleAxisSettings;
    // Each call overwrites the same array and switch, so the last prefix read wins. Model 17 reads
    // "Tilt-" for X, Y and Z, then "2D-" for X and Y, so only Z keeps its tilt value. With
    // "Tilt-XAdjust" at 1.5 and no "2D-XAdjust", X becomes 0.0.
    auto readAdjust = [&](const char* prefix, int axes, const char* atRetrieveKey) {
        for (int i = 0; i < axes; ++i)
            angles.Adjust[static_cast<std::size_t>(i)] =
                ini.ReadFloat(sMeas, key(prefix, axisLetters[i], "Adjust"), 0.0);
        angles.AdjustAtRetrieve = ini.ReadBool(sMeas, QLatin1String(atRetrieveKey), false);
    };
    if (g.angle3D)
        readAdjust("3D-", 3, "3DAdjusAtRetrieve");
    if (g.tilt) {
        readAdjust("Tilt-", 3, "TiltAdjusAtRetrieve");
        angles.TiltNewOriginAtRetrieve = ini.ReadBool(sMeas, QStringLiteral("TiltNewOrigoRetrieve"), false);
    }
    if (g.angle2D) {
        readAdjust("2D-", 2, "2DAdjusAtRetrieve");
        angles.NewOriginAtRetrieve = ini.ReadBool(sMeas, QStringLiteral("NOrigoAtRetrieve"), false);
        readAxisRanges(ini, angles, axisLetters, false);
    }
    // Comes last of the angle groups because its two switches land in the angle settings. On
    // models 18 to 20 they replace what the "2D" names gave; only the adjustment and the ranges go
    // to the magnetic settings.
    if (g.magnetic) {
        ConversionSettings().MagneticAxisSettings.Adjust[0] =
            ini.ReadFloat(sMeas, QStringLiteral("Magnetic-Adjust"), 0.0);
        angles.AdjustAtRetrieve = ini.ReadBool(sMeas, QStringLiteral("MagneticAdjusAtRetrieve"), false);
        angles.NewOriginAtRetrieve = ini.ReadBool(sMeas, QStringLiteral("MagneticNOrigoAtRetrieve"), false);
        readAxisRanges(ini, ConversionSettings().MagneticAxisSettings, magneticLetters, true);
    }
    if (g.pressureOnly) {
        ConversionSettings().TempCorPonly = ini.ReadBool(sMeas, QStringLiteral("TempCorPonly"), false);
        ConversionSettings().FixedPressureTemperature =
            ini.ReadFloat(sMeas, QStringLiteral("JustPTref"), 20.0);
    }
    if (g.ctPressure)
        ConversionSettings().CtReferencePressure = ini.ReadFloat(sMeas, QStringLiteral("CTPref"), 0.0);
    // The salinity dialog offers the switch only where it is kept; elsewhere it is off.
    ConversionSettings().UserSalinityPressureOn =
        g.userSalinity && ini.ReadBool(sMeas, QStringLiteral("CTPrefOn"), false);
    // The magnetic field definition has no key in either file: it lasts for the run.

    NmsDefinition().StartMarginSeconds =
        StartMarginFromMs(ini.ReadInteger(sCommunication, QStringLiteral("NmsMeasDD"), 0));

    // Selects the source of the DV limits. The bounds 0 to DvSourceCount - 1 keep it a valid index
    // into the per-source limits and within the byte it is cast to.
    ConversionSettings().OorDvSource =
        static_cast<uint8_t>(ReadIntInRange(ini, sOor, QStringLiteral("UOR"), 0, 0, DvSourceCount - 1));
    for (const OorKeys& row : oorRows(g))
        readOorRow(ini, row);
    // Salinity has UV limits but no DV limits, so it cannot be a row of oorRows, whose rows each
    // carry a DV channel.
    if (g.ctdOor) {
        ConversionSettings().UvLimits[OorUvChannel::Sal].Max =
            ini.ReadInteger(sOor, QStringLiteral("USUVMax"), 50);
        ConversionSettings().UvLimits[OorUvChannel::Sal].Min =
            ini.ReadInteger(sOor, QStringLiteral("USUVMin"), 2);
    }

    // Without stored values the range runs from measurement 1 to the memory capacity given for the
    // model.
    ConversionSettings().ConvertRange.FromMeasurement = ini.ReadInteger(sRecon, QStringLiteral("StartNr"), 1);
    ConversionSettings().ConvertRange.ToMeasurement =
        ini.ReadInteger(sRecon, QStringLiteral("EndNr"), LoggerTypeTable[g.model].MemoryMeasurements);
    ConversionSettings().ConvertRange.StartDate = ini.ReadDate(sRecon, QStringLiteral("StartDate"), 2000.0);
    ConversionSettings().ConvertRange.StartTime = ini.ReadTime(sRecon, QStringLiteral("StartTime"), 0.0);
    // Has no key in the file: each read switches it on again, whatever was set for the previous
    // recorder.
    ConversionSettings().ConvertRange.AllDataCopy = true;
    if (g.transmitter)
        NmsDefinition().TransmissionDateTime =
            ini.ReadDateTime(sRecon, QStringLiteral("TransmissionDateTime"), 0.0);

    if (g.logic) {
        NmsDefinition().NmsOptionFlags.LogicLevelOn = ini.ReadBool(sLogic, QStringLiteral("Change"), false);
        NmsDefinition().NmsOptionFlags.LogicLevel = ReadWord(ini, sLogic, QStringLiteral("Value"), 5);
    }
    if (g.pressure) {
        ConversionSettings().FreezeDef.UseFreeze = ini.ReadBool(sFreeze, QStringLiteral("UseFreeze"), false);
        ConversionSettings().FreezeDef.From = ini.ReadInteger(sFreeze, QStringLiteral("From"), 1);
        ConversionSettings().FreezeDef.To = ini.ReadInteger(sFreeze, QStringLiteral("To"), 100);
        ConversionSettings().FreezeDef.Temp = ini.ReadFloat(sFreeze, QStringLiteral("Temp"), 12.34);
    }

    // Emptied first so that the previous recorder's measurements do not stay in the list. The
    // numbered keys are then appended in order, LastMeasurement1 first, with an empty string for a
    // missing key.
    RecentMeasurements.Clear();
    for (int n = 1; n <= RecentListMax; ++n)
        RecentMeasurements.Append(
            ini.ReadString(sHistory, QStringLiteral("LastMeasurement") + QString::number(n), {}));

    // The result is that of the save, so false here can also mean that the settings were taken
    // over but the file could not be updated.
    return saveTo(ini, Error);
}

// Stores the current settings under the names ReadRecorderIni looks for. The existing file is
// loaded first and only the keys below are set, so what the other functions keep in it, such as
// the statistics, is carried along. Data path, sequence number and recent list come from the
// window, the rest from program-wide state.
bool WriteRecorderIni(const QString& FileName, const TRecorderIniWindow& Window, QString* Error) {
    if (!CurrentLogger)
        return failWith(Error, QStringLiteral("No recorder model for the settings file ") + FileName);
    const auto lock = LockIniFile(FileName);
    IniFile ini(FileName);
    const KeyGroups g = keyGroups();

    ini.WriteString(sPath, QStringLiteral("DataPath"), Window.DataPath);
    ini.WriteInteger(sMeas, QStringLiteral("LastUplSeqNr"), Window.SeqNr);
    ini.WriteInteger(sMeas, QStringLiteral("LastUplNrData"), CurrentRecorder().MeasurementCount);
    ini.WriteInteger(sMeas, QStringLiteral("LastUplNrByte"), CurrentRecorder().MemoryUsedBytes);

    WriteOffsetSettings(ConversionSettings().TempOffset, ini, QStringLiteral("T"), false,
                        QStringLiteral("Temp"));
    WriteLinearEstimationSettings(ConversionSettings().TempLinearEstimation, ini, QStringLiteral("Temp"));
    if (g.pressure) {
        WriteOffsetSettings(ConversionSettings().PressOffset, ini, QStringLiteral("P"), false,
                            QStringLiteral("Press"));
        ini.WriteBool(sMeas, QStringLiteral("DensityAdjusAtRetrieve"),
                      ConversionSettings().DensityAdjustAtRetrieve);
        ini.WriteBool(sMeas, QStringLiteral("UseSWD"), ConversionSettings().UseSeawaterDensity);
        WriteLinearEstimationSettings(ConversionSettings().PressLinearEstimation, ini, QString());
    }
    if (g.light) {
        WriteOffsetSettings(ConversionSettings().LightOffset, ini, QStringLiteral("L"), false,
                            QStringLiteral("Light"));
        WriteLinearEstimationSettings(ConversionSettings().LightLinearEstimation, ini,
                                      QStringLiteral("Light"));
    }
    if (g.salinity)
        WriteOffsetSettings(ConversionSettings().SalOffset, ini, QStringLiteral("Sal"), true,
                            QStringLiteral("Sal"));

    const TAxisUserSettings& angles = ConversionSettings().AngleAxisSettings;
    // Writes the one set of adjustments under each name the model has. This keeps the names in
    // step, so it does not matter on the next read that the last one wins.
    auto writeAdjust = [&](const char* prefix, int axes, const char* atRetrieveKey) {
        for (int i = 0; i < axes; ++i)
            ini.WriteFloat(sMeas, key(prefix, axisLetters[i], "Adjust"),
                           double(angles.Adjust[static_cast<std::size_t>(i)]));
        ini.WriteBool(sMeas, QLatin1String(atRetrieveKey), angles.AdjustAtRetrieve);
    };
    if (g.angle3D)
        writeAdjust("3D-", 3, "3DAdjusAtRetrieve");
    if (g.tilt) {
        writeAdjust("Tilt-", 3, "TiltAdjusAtRetrieve");
        ini.WriteBool(sMeas, QStringLiteral("TiltNewOrigoRetrieve"), angles.TiltNewOriginAtRetrieve);
    }
    if (g.angle2D) {
        writeAdjust("2D-", 2, "2DAdjusAtRetrieve");
        ini.WriteBool(sMeas, QStringLiteral("NOrigoAtRetrieve"), angles.NewOriginAtRetrieve);
        writeAxisRanges(ini, angles, axisLetters, false);
    }
    if (g.magnetic) {
        ini.WriteFloat(sMeas, QStringLiteral("Magnetic-Adjust"),
                       double(ConversionSettings().MagneticAxisSettings.Adjust[0]));
        ini.WriteBool(sMeas, QStringLiteral("MagneticAdjusAtRetrieve"), angles.AdjustAtRetrieve);
        ini.WriteBool(sMeas, QStringLiteral("MagneticNOrigoAtRetrieve"), angles.NewOriginAtRetrieve);
        writeAxisRanges(ini, ConversionSettings().MagneticAxisSettings, magneticLetters, true);
    }
    // The variant is looked up at the time of the call, so these keys are written only while the
    // recorder is connected as that variant.
    if (g.pressureOnly) {
        ini.WriteBool(sMeas, QStringLiteral("TempCorPonly"), ConversionSettings().TempCorPonly);
        ini.WriteFloat(sMeas, QStringLiteral("JustPTref"),
                       double(ConversionSettings().FixedPressureTemperature));
    }
    if (g.ctPressure)
        ini.WriteFloat(sMeas, QStringLiteral("CTPref"), double(ConversionSettings().CtReferencePressure));
    if (g.userSalinity)
        ini.WriteBool(sMeas, QStringLiteral("CTPrefOn"), ConversionSettings().UserSalinityPressureOn);

    // Only a positive value is written; otherwise the stored one stays. The reader does not take
    // it back as it is but turns the milliseconds into StartMarginSeconds.
    if (NmsDefinition().LastStartMs > 0)
        ini.WriteInteger(sCommunication, QStringLiteral("NmsMeasDD"), NmsDefinition().LastStartMs);

    ini.WriteInteger(sOor, QStringLiteral("UOR"), ConversionSettings().OorDvSource);
    for (const OorKeys& row : oorRows(g))
        writeOorRow(ini, row);
    if (g.ctdOor) {
        ini.WriteInteger(sOor, QStringLiteral("USUVMax"),
                         ConversionSettings().UvLimits[OorUvChannel::Sal].Max);
        ini.WriteInteger(sOor, QStringLiteral("USUVMin"),
                         ConversionSettings().UvLimits[OorUvChannel::Sal].Min);
    }

    ini.WriteInteger(sRecon, QStringLiteral("StartNr"), ConversionSettings().ConvertRange.FromMeasurement);
    ini.WriteInteger(sRecon, QStringLiteral("EndNr"), ConversionSettings().ConvertRange.ToMeasurement);
    ini.WriteDate(sRecon, QStringLiteral("StartDate"), ConversionSettings().ConvertRange.StartDate);
    ini.WriteTime(sRecon, QStringLiteral("StartTime"), ConversionSettings().ConvertRange.StartTime);
    if (g.transmitter)
        ini.WriteDateTime(sRecon, QStringLiteral("TransmissionDateTime"),
                          NmsDefinition().TransmissionDateTime);

    if (g.logic) {
        ini.WriteBool(sLogic, QStringLiteral("Change"), NmsDefinition().NmsOptionFlags.LogicLevelOn);
        ini.WriteInteger(sLogic, QStringLiteral("Value"), NmsDefinition().NmsOptionFlags.LogicLevel);
    }
    if (g.pressure) {
        ini.WriteBool(sFreeze, QStringLiteral("UseFreeze"), ConversionSettings().FreezeDef.UseFreeze);
        ini.WriteInteger(sFreeze, QStringLiteral("From"), ConversionSettings().FreezeDef.From);
        ini.WriteInteger(sFreeze, QStringLiteral("To"), ConversionSettings().FreezeDef.To);
        ini.WriteFloat(sFreeze, QStringLiteral("Temp"), double(ConversionSettings().FreezeDef.Temp));
    }

    // Keys count from 1 and list items from 0, so LastMeasurement1 holds item 0, the order in
    // which the reader appends them.
    for (int n = 1; n <= Window.RecentMeasurements.Count(); ++n)
        ini.WriteString(sHistory, QStringLiteral("LastMeasurement") + QString::number(n),
                        Window.RecentMeasurements.Item(n - 1));

    return saveTo(ini, Error);
}

// Keeps one counter per measurement, with the sequence number itself as the key: for sequence
// number 12 and a counter of 3, the section SeqReconNr gets 12=3. MidSequenceNumber must therefore
// already belong to the measurement meant.
bool WriteSeqReconNr(const QString& FileName, QString* Error) {
    const auto lock = LockIniFile(FileName);
    IniFile ini(FileName);
    ini.WriteInteger(sSeqRecon, QString::number(CurrentRecorder().MidSequenceNumber), ConversionSettings().ReconversionCounter);
    return saveTo(ini, Error);
}

// Looks up the counter WriteSeqReconNr stored for the current sequence number. A measurement
// without an entry starts at 0, and a file that cannot be loaded leaves the counter as it was.
bool ReadSeqReconNr(const QString& FileName, QString* Error) {
    const auto lock = LockIniFile(FileName);
    IniFile ini(FileName);
    if (!ini.loadErrorText().isEmpty())
        return failWith(Error, ini.loadErrorText());
    ConversionSettings().ReconversionCounter =
        ReadWord(ini, sSeqRecon, QString::number(CurrentRecorder().MidSequenceNumber), 0);
    return saveTo(ini, Error);
}

// Writes the keys from which readAxisRanges takes StatMin and StatMax on the next full read. The
// settings in memory are not changed here.
bool WriteConversionStatistics(const QString& FileName, QString* Error) {
    const auto lock = LockIniFile(FileName);
    IniFile ini(FileName);
    // Indexes 0 to 2 are the angle axes and 3 to 5 the magnetic ones, so Min[3] goes to
    // "StatU_min". All six are written whatever the model; a read picks those its model uses.
    static const char* const letters[6] = {"X", "Y", "Z", "U", "V", "W"};
    for (int i = 0; i < 6; ++i) {
        ini.WriteInteger(sMeas, key("Stat", letters[i], "_min"), ConversionStatSettings.Min[i]);
        ini.WriteInteger(sMeas, key("Stat", letters[i], "_max"), ConversionStatSettings.Max[i]);
    }
    return saveTo(ini, Error);
}

// Gives an empty name while there is no recorder or it has no name yet, so callers must test for
// that before using it as a file name.
QString CurrentRecorderIniFileName() {
    if (!CurrentLogger || CurrentLogger->RecorderName.isEmpty())
        return {};
    return CurrentLogger->GetIniFileName();
}

/*
 * Loads and saves a recorder model's settings between an INI file and the program's global state,
 * the main window's settings and the serial link's timings. LoadTypeSettings is the way in when a
 * model is chosen: it derives the paths, has ReadAppSettings fill the globals, then settles the
 * data folder and creates it. WriteAppSettings stores the same state under matching sections. Both
 * directions need CurrentLogger set, since its model decides which sequence keys and histories
 * take part. The sequence sections run through one routine for reading and writing, so their keys
 * can't drift apart.
 */
#include "app/AppSettings.h"

#include "app/MainWindowState.h"
#include "app/SettingsIo.h"
#include "conversion/ConversionSettings.h"
#include "core/ConnectionOptions.h"
#include "core/CurrentLogger.h"
#include "core/EditionNames.h"
#include "core/Formatting.h"
#include "core/GlobalVariables.h"
#include "core/UnitSettings.h"
#include "core/ViewAfterConversion.h"
#include "link/Com4.h"
#include "platform/AppError.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "sequence/NmsDefinition.h"


namespace {

// Reader and writer share these section names, apart from NMS, which only the writer uses.
// Changing one moves both sides together, but files already saved keep their values under the old
// name.
const QString sConversion = QStringLiteral("Conversion");
const QString sCommunication = QStringLiteral("Communication");
const QString sPath = QStringLiteral("Path");
const QString sDef = QStringLiteral("Def");
const QString sMms = QStringLiteral("MMS");
const QString sSi = QStringLiteral("SI");
const QString sMi = QStringLiteral("MI");
const QString sGps = QStringLiteral("GPS");
const QString sGpsSi = QStringLiteral("GPS-SI");
const QString sMgps = QStringLiteral("MGPS");
const QString sFormats = QStringLiteral("Formats");
const QString sTsd = QStringLiteral("TSD");
const QString sRoc = QStringLiteral("ROC");
const QString sNms = QStringLiteral("NMS");
const QString sPu = QStringLiteral("PU");
const QString sHistory = QStringLiteral("History");

QString num(int k) {
    return QString::number(k);
}

// Asked by both the reader and the writer. For other models the sound file history is neither
// loaded nor stored, and Window.RecentSoundFiles keeps what it held.
bool keepsSoundFiles(TLoggerType model) {
    return model == KvoSonicNr || model == KvoYelkaNr;
}

// The keys of the sequence sections that depend on the model.
enum class Direction { Read, Write };

// Reads or writes one 16-bit value whose default on reading is the value in memory.
void word(IniFile& ini, Direction d, const QString& section, const QString& key, uint16_t& value) {
    if (d == Direction::Read)
        value = ReadWord(ini, section, key, value);
    else
        ini.WriteInteger(section, key, value);
}

// Unlike word, the caller chooses the default, so a missing key can reset the value. Passing the
// current value as def, as the GpsPrimary call does, keeps it instead.
void flag(IniFile& ini, Direction d, const QString& section, const QString& key, bool& value, bool def) {
    if (d == Direction::Read)
        value = ini.ReadBool(section, key, def);
    else
        ini.WriteBool(section, key, value);
}

// Goes through a bool because the field is a byte. The result is copied back in both directions,
// so writing also normalises the field in memory: a 2 is saved as true and becomes 1.
void byteFlag(IniFile& ini, Direction d, const QString& section, const QString& key, uint8_t& value,
              bool def) {
    bool b = value != 0;
    flag(ini, d, section, key, b, def);
    value = b ? 1 : 0;
}

// The default is taken by value, so a caller may pass the same element as both value and def to
// keep it when the key is missing.
void byteValue(IniFile& ini, Direction d, const QString& section, const QString& key, uint8_t& value,
               uint8_t def) {
    if (d == Direction::Read)
        value = ReadByte(ini, section, key, def);
    else
        ini.WriteInteger(section, key, value);
}

// The suffix lets one set of keys serve two sections: it is empty for [GPS], giving Cor-H, and the
// interval number for [MGPS], giving Cor-H3 for the third.
void receiveCodes(IniFile& ini, Direction d, const QString& section, const QString& suffix,
                  TGpsReceiveCodes& c) {
    word(ini, d, section, QStringLiteral("Cor-H") + suffix, c.CorH);
    word(ini, d, section, QStringLiteral("Cor-M") + suffix, c.CorM);
    word(ini, d, section, QStringLiteral("Cor-N0") + suffix, c.CorN0);
    word(ini, d, section, QStringLiteral("Cor-N1") + suffix, c.CorN1);
}

// [MMS], [SI], [MI], [GPS], [GPS-SI], [MGPS]: the same keys in both directions.
void sequenceSections(IniFile& ini, Direction d, TLoggerType model) {
    // On reading, word falls back to the value in memory, so a file without these keys leaves the
    // current sequence definition as it is rather than clearing it.
    word(ini, d, sMms, QStringLiteral("Igps"), NmsDefinition().NmsInitialGpsSecondary);
    TNmsSingleInterval& si = NmsDefinition().NmsSingleInterval;
    word(ini, d, sSi, QStringLiteral("h"), si.Hours);
    word(ini, d, sSi, QStringLiteral("m"), si.Minutes);
    word(ini, d, sSi, QStringLiteral("s"), si.Seconds);
    word(ini, d, sSi, QStringLiteral("g"), si.Secondary);
    word(ini, d, sSi, QStringLiteral("Primary"), si.Primary);
    word(ini, d, sSi, QStringLiteral("N"), si.Count);

    // This test and the next are independent and share the [MI] section. The key names differ (h1
    // here, Dh1 below), so a model set in both tables would store both groups side by side.
    if (LoggerMoorlinLayout[model]) {
        TNmsTwoIntervals& t = NmsDefinition().NmsTwoIntervals;
        word(ini, d, sMi, QStringLiteral("h1"), t.H1);
        word(ini, d, sMi, QStringLiteral("m1"), t.M1);
        word(ini, d, sMi, QStringLiteral("s1"), t.S1);
        word(ini, d, sMi, QStringLiteral("n1"), t.N1);
        word(ini, d, sMi, QStringLiteral("h2"), t.H2);
        word(ini, d, sMi, QStringLiteral("m2"), t.M2);
        word(ini, d, sMi, QStringLiteral("s2"), t.S2);
        word(ini, d, sMi, QStringLiteral("n2"), t.N2);
    }
    if (LoggerBoxFamily[model]) {
        // Keys count from 1 and the array from 0: k = 3 reads Dh3, Dm3, Ds3, Dn3 and Dg3 into
        // element 2.
        for (int k = 1; k <= 7; ++k) {
            TNmsIntervalType& i = NmsDefinition().NmsIntervals[static_cast<std::size_t>(k - 1)];
            word(ini, d, sMi, QStringLiteral("Dh") + num(k), i.Hours);
            word(ini, d, sMi, QStringLiteral("Dm") + num(k), i.Minutes);
            word(ini, d, sMi, QStringLiteral("Ds") + num(k), i.Seconds);
            word(ini, d, sMi, QStringLiteral("Dn") + num(k), i.Count);
            word(ini, d, sMi, QStringLiteral("Dg") + num(k), i.Secondary);
        }
        for (int k = 1; k <= 7; ++k) {
            uint16_t& p = NmsDefinition().NmsIntervalPrimary[static_cast<std::size_t>(k - 1)];
            // Not done through word, because a missing key must give 0 here and not the value left
            // in memory by an earlier definition.
            if (d == Direction::Read)
                p = ReadWord(ini, sMi, QStringLiteral("Prim") + num(k), 0);
            else
                ini.WriteInteger(sMi, QStringLiteral("Prim") + num(k), p);
        }
        // Fourteen steps, twice the number of interval types. Each element is its own default, so
        // a missing DIS key leaves that step unchanged.
        for (int k = 1; k <= 14; ++k)
            byteValue(ini, d, sMi, QStringLiteral("DIS") + num(k),
                      NmsDefinition().NmsIntervalSequence[static_cast<std::size_t>(k - 1)],
                      NmsDefinition().NmsIntervalSequence[static_cast<std::size_t>(k - 1)]);
    }
    if (model == KvoGPSNr) {
        TNmsGpsOptions& g = NmsDefinition().NmsGpsOptions;
        word(ini, d, sGps, QStringLiteral("Good"), g.GoodRule);
        word(ini, d, sGps, QStringLiteral("AG"), g.AfterGood);
        word(ini, d, sGps, QStringLiteral("DoSI"), g.DoStdi);
        flag(ini, d, sGps, QStringLiteral("Prim"), g.GpsPrimary, g.GpsPrimary);
        receiveCodes(ini, d, sGps, QString(), g.ReceiveCode);
        // The keys carry the number the [MI] loop ended on, which for this model is always 14.
        const QString n = QStringLiteral("14");
        word(ini, d, sGpsSi, QStringLiteral("h") + n, g.Stdi.Hours);
        word(ini, d, sGpsSi, QStringLiteral("m") + n, g.Stdi.Minutes);
        word(ini, d, sGpsSi, QStringLiteral("s") + n, g.Stdi.Seconds);
        word(ini, d, sGpsSi, QStringLiteral("n") + n, g.Stdi.Count);
        // The three fields of each entry have fixed defaults (true, 0 and 0), so a missing key
        // resets them, unlike the [GPS] values above, which keep what is in memory.
        for (int k = 1; k <= 7; ++k) {
            const auto idx = static_cast<std::size_t>(k - 1);
            byteFlag(ini, d, sMgps, QStringLiteral("Prim") + num(k), g.MgpsPrimary[idx], true);
            byteValue(ini, d, sMgps, QStringLiteral("SIDef") + num(k), g.MgpsStdi[idx], 0);
            byteValue(ini, d, sMgps, QStringLiteral("AG") + num(k), g.MgpsAfterGood[idx], 0);
            TGpsReceiveCodes& c = g.MgpsReceiveCode[idx];
            // receiveCodes uses the values in memory as defaults, so the codes are reset first.
            // Otherwise a file without these keys would keep the codes of the definition loaded
            // before. Writing must skip this, or it would store the reset codes.
            if (d == Direction::Read)
                c = TGpsReceiveCodes{};
            receiveCodes(ini, d, sMgps, num(k), c);
        }
    }
}

// Reads a unit and its decimals from [Formats]. The decimals are limited to 0 to 5 for every
// quantity, while the unit's upper limit comes from the caller and has to fit in a byte because of
// the cast.
void readUnit(const IniFile& ini, const QString& unitKey, const QString& decimalsKey, TUnitSetting& setting,
              int unitDefault, int unitMax, int decimalsDefault) {
    setting.Unit = static_cast<uint8_t>(ReadIntInRange(ini, sFormats, unitKey, unitDefault, 0, unitMax));
    setting.Decimals = ReadIntInRange(ini, sFormats, decimalsKey, decimalsDefault, 0, 5);
}

void writeUnit(IniFile& ini, const QString& unitKey, const QString& decimalsKey,
               const TUnitSetting& setting) {
    ini.WriteInteger(sFormats, unitKey, setting.Unit);
    ini.WriteInteger(sFormats, decimalsKey, setting.Decimals);
}

// Clears the list first, so the file's history replaces the one in memory. All RecentListMax keys
// are tried, and a missing one reaches Append as an empty string.
void readHistory(const IniFile& ini, const QString& key, TRecentList& list) {
    list.Clear();
    for (int n = 1; n <= RecentListMax; ++n)
        list.Append(ini.ReadString(sHistory, key + num(n), QString()));
}

// Entry n - 1 goes under key n. Empty entries are skipped without closing the gap: if the second
// of three is empty, the third is still written under number 3.
void writeHistory(IniFile& ini, const QString& key, const TRecentList& list) {
    for (int n = 1; n <= list.Count(); ++n)
        if (!list.Item(n - 1).isEmpty())
            ini.WriteString(sHistory, key + num(n), list.Item(n - 1));
}

// Always returns false, so a caller can store the reason and leave in one statement. Error may be
// null when the caller doesn't want the text.
bool failWith(QString* Error, const QString& text) {
    if (Error)
        *Error = text;
    return false;
}

} // namespace

// The model's data folder lies directly under the application root and is named after the model's
// display name. The path is only built here; LoadTypeSettings creates the folder.
QString TypeDirFor(TLoggerType Model) {
    return AppPaths::root() + u'/' + TCurrentLogger::TypeDisplayName(Model, false);
}

// The settings file sits in the root beside the model folders, not inside one, so it can be read
// before the model's folder has been created.
QString AppIniFileNameFor(TLoggerType Model) {
    return AppPaths::root() + u'/' + LoggerShortNames[Model] + QStringLiteral(".ini");
}

// Fills the globals and Window from the file. With no model chosen or a file that fails to load,
// it returns false before changing any setting. A false from the save near the end is different:
// by then the values read are already in force.
bool ReadAppSettings(const QString& FileName, TAppWindowSettings& Window, QString* Error) {
    if (!CurrentLogger)
        return failWith(Error, QStringLiteral("No recorder model for the settings file ") + FileName);
    const TLoggerType model = CurrentLogger->GetLoggerType();
    IniFile ini(FileName);
    if (!ini.loadErrorText().isEmpty())
        return failWith(Error, ini.loadErrorText());

    ConversionSettings().ZeroNegativePressure =
        ini.ReadBool(sConversion, QStringLiteral("ZeroNegativePressure"), false);

    // A port that is missing, empty or only spaces becomes "0", so ComPortNumber is never left
    // blank by a read.
    QString port = ini.ReadString(sCommunication, QStringLiteral("Port"), QStringLiteral("0")).trimmed();
    Form2.ComPortNumber = port.isEmpty() ? QStringLiteral("0") : port;
    // These fall back to fixed values, not to those in memory, so a timing loaded for one model
    // does not carry over to the next when its file lacks the key.
    Form2.Timings.ConnectPrompts = ReadByte(ini, sCommunication, QStringLiteral("Retrys"), 3);
    Form2.Timings.PromptDelayMs = ReadWord(ini, sCommunication, QStringLiteral("DelBRetrys"), 100);
    Form2.Timings.ReadTimeoutMs = ReadWord(ini, sCommunication, QStringLiteral("CommandTout"), 2000);
    Form2.Timings.PowerOnDelayMs = ReadWord(ini, sCommunication, QStringLiteral("PowOn"), 500);
    Form2.Timings.InterruptPulseMs = ReadWord(ini, sCommunication, QStringLiteral("Mclr"), 500);
    Form2.Timings.InterruptWakeupMs = ReadWord(ini, sCommunication, QStringLiteral("AMclr"), 50);
    Form2.Timings.CommandDelayMs = ReadWord(ini, sCommunication, QStringLiteral("AF0D"), 100);
    // The file holds milliseconds while the definition holds a margin in seconds, so the value is
    // converted on the way in. WriteAppSettings stores LastStartMs under this key, not the margin
    // itself.
    NmsDefinition().StartMarginSeconds =
        StartMarginFromMs(ini.ReadInteger(sCommunication, QStringLiteral("NmsMeasDD"), 0));

    // The folder already in Window is the default, and LoadTypeSettings sets it to the model's own
    // folder beforehand. A key that is present but empty is ignored too, so the folder is not
    // blanked.
    const QString userDir = ini.ReadString(sPath, QStringLiteral("UserDataDirectory"), Window.UserDataDir);
    if (!userDir.isEmpty())
        Window.UserDataDir = userDir;
    Window.UserPathIdentity =
        ini.ReadString(sPath, QStringLiteral("UserDataDirIndentity"), QStringLiteral("Current user def."));
    Window.UserPathIndex = ini.ReadInteger(sPath, QStringLiteral("UserPathIndex"), 0);

    // LoadTypeSettings asks for this flag right after the read to decide whether data goes to the
    // user's folder or the model's own.
    CurrentLogger->SetUserDirectory(ini.ReadBool(sDef, QStringLiteral("UserDef"), false));
    Window.UserSubDir = ini.ReadBool(sDef, QStringLiteral("UserSubDir"), true);
    AfterDataRetrieval = ini.ReadBool(sDef, QStringLiteral("After DR"), false);
    NmsDefinition().NmsMultiInterval = ini.ReadBool(sDef, QStringLiteral("M-intervals"), false);
    AutoDataRetrieve =
        static_cast<uint8_t>(ReadIntInRange(ini, sDef, QStringLiteral("AutoDataRetrieve"), 2, 0, 2));
    TViewAfterConversion& v = ViewAfterConversion;
    // A different key from "After DR" above, which goes to AfterDataRetrieval. The two differ only
    // by the last word, and their defaults are opposite.
    v.AfterRetrieval = ini.ReadBool(sDef, QStringLiteral("After DR View"), true);
    v.AfterReconversionDat = ini.ReadBool(sDef, QStringLiteral("After Recon View DAT"), true);
    v.AfterReconversionTsd = ini.ReadBool(sDef, QStringLiteral("After Recon View TSD"), false);
    v.AfterReconversionRoc = ini.ReadBool(sDef, QStringLiteral("After Recon View ROC"), false);
    v.AfterSequenceSelection = ini.ReadBool(sDef, QStringLiteral("After SS View"), true);

    sequenceSections(ini, Direction::Read, model);

    readUnit(ini, QStringLiteral("TU"), QStringLiteral("TD"), TempUnitSetting, 0, 1, 2);
    readUnit(ini, QStringLiteral("TiU"), QStringLiteral("TiD"), TiUnitSetting, 0, 1, 2);
    // The default is the pressure unit in memory, not a fixed one, so a file without PU leaves the
    // present unit in place. The other quantities go back to unit 0.
    readUnit(ini, QStringLiteral("PU"), QStringLiteral("PD"), PressUnitSetting, PressUnitSetting.Unit, 3, 2);
    readUnit(ini, QStringLiteral("SU"), QStringLiteral("SD"), SalUnitSetting, 0, 1, 2);
    // The pasteurisation record keeps the PU decimals in Unit and the CO2 decimals in Decimals.
    PuUnitSetting.Unit = static_cast<uint8_t>(ReadIntInRange(ini, sFormats, QStringLiteral("PuD"), 2, 0, 5));
    PuUnitSetting.Decimals = ReadIntInRange(ini, sFormats, QStringLiteral("Co2D"), 2, 0, 5);
    AngleDecimals = ReadIntInRange(ini, sFormats, QStringLiteral("AD"), 0, 0, 5);
    readUnit(ini, QStringLiteral("CU"), QStringLiteral("CD"), AngleUnitSetting, 0, 2, 0);
    readUnit(ini, QStringLiteral("LU"), QStringLiteral("LD"), LightUnitSetting, 0, 1, 0);
    TDataFileFormatSettings& f = DataFileFormatSettings();
    f.DP = ini.ReadInteger(sFormats, QStringLiteral("DP"), 0);
    f.DF = ini.ReadInteger(sFormats, QStringLiteral("DF"), 0);
    f.DS = ini.ReadInteger(sFormats, QStringLiteral("DS"), 0);
    f.TS = ini.ReadInteger(sFormats, QStringLiteral("TS"), 0);
    f.FS = ini.ReadInteger(sFormats, QStringLiteral("FS"), 0);
    f.DTT = ini.ReadInteger(sFormats, QStringLiteral("D&TT"), 0);
    // A blank field separator cannot tell a joined date and time from two columns.
    if (f.FS == 1)
        f.DTT = 1;

    ConversionSettings().TsdSettings.Make = ini.ReadBool(sTsd, QStringLiteral("Make"), false);
    ConversionSettings().TsdSettings.IES = ini.ReadBool(sTsd, QStringLiteral("IES"), false);
    ConversionSettings().TsdSettings.IS = ReadIntInRange(ini, sTsd, QStringLiteral("IS"), 0, 0, 3);
    ConversionSettings().RocSettings.Make = ini.ReadBool(sRoc, QStringLiteral("Make"), false);
    ConversionSettings().RocSettings.m = ini.ReadBool(sRoc, QStringLiteral("m"), true);
    ConversionSettings().RocSettings.Unit = ReadIntInRange(ini, sRoc, QStringLiteral("Unit"), 1, 0, 3);
    // This TU belongs to [ROC] and is separate from the temperature unit stored as TU in
    // [Formats].
    ConversionSettings().RocSettings.TU = ReadIntInRange(ini, sRoc, QStringLiteral("TU"), 0, 0, 4);
    // When m is set, the stored TU is overridden: a file with m true and TU 3 ends with TU 0, and
    // the next save writes that 0 back.
    if (ConversionSettings().RocSettings.m)
        ConversionSettings().RocSettings.TU = 0;
    // Factor is not stored in the file. It follows from m at each read, 1000 when set and 1
    // otherwise, so code that changes m later must update Factor as well.
    ConversionSettings().RocSettings.Factor = ConversionSettings().RocSettings.m ? 1000 : 1;

    // Other editions leave PuLimit untouched. The writer makes the same test, so they do not store
    // the key either.
    if (EditionIndex == 2)
        ConversionSettings().PuLimit = ReadWord(ini, sPu, QStringLiteral("Limit"), 60);

    readHistory(ini, QStringLiteral("LastRecorder"), Window.RecentRecorders);
    readHistory(ini, QStringLiteral("ImportFiles"), Window.ImportHistory);
    if (keepsSoundFiles(model))
        readHistory(ini, QStringLiteral("SonicFiles"), Window.RecentSoundFiles);

    // The outcome is kept and reported only after ApplyDateTimeFormat, so the date and time format
    // just read takes effect even when the file can't be saved.
    const bool saved = ini.UpdateFile();
    ApplyDateTimeFormat();
    if (!saved)
        return failWith(Error, ini.errorText());
    return true;
}

// Collects the current state in the INI object and saves it with the single UpdateFile call at the
// end. Keys and sections must match those in ReadAppSettings, and a new setting has to be added to
// both. Returns false, with the reason in Error if given, when no model is chosen or the save
// fails.
bool WriteAppSettings(const QString& FileName, const TAppWindowSettings& Window, QString* Error) {
    if (!CurrentLogger)
        return failWith(Error, QStringLiteral("No recorder model for the settings file ") + FileName);
    const TLoggerType model = CurrentLogger->GetLoggerType();
    IniFile ini(FileName);

    ini.WriteBool(sConversion, QStringLiteral("ZeroNegativePressure"),
                  ConversionSettings().ZeroNegativePressure);

    ini.WriteString(sCommunication, QStringLiteral("Port"), Form2.ComPortNumber);
    ini.WriteInteger(sCommunication, QStringLiteral("Retrys"), Form2.Timings.ConnectPrompts);
    ini.WriteInteger(sCommunication, QStringLiteral("DelBRetrys"), Form2.Timings.PromptDelayMs);
    ini.WriteInteger(sCommunication, QStringLiteral("CommandTout"), Form2.Timings.ReadTimeoutMs);
    ini.WriteInteger(sCommunication, QStringLiteral("PowOn"), Form2.Timings.PowerOnDelayMs);
    ini.WriteInteger(sCommunication, QStringLiteral("Mclr"), Form2.Timings.InterruptPulseMs);
    ini.WriteInteger(sCommunication, QStringLiteral("AMclr"), Form2.Timings.InterruptWakeupMs);
    ini.WriteInteger(sCommunication, QStringLiteral("AF0D"), Form2.Timings.CommandDelayMs);
    // This comes from the model table and is written on every save. ReadAppSettings takes its
    // start margin from NmsMeasDD, not from this key.
    ini.WriteInteger(sCommunication, QStringLiteral("NmsDD"), LoggerTypeTable[model].NmsMeasDD);
    // Written only when there is a positive value, so a session without one does not replace a
    // stored value with 0.
    if (NmsDefinition().LastStartMs > 0)
        ini.WriteInteger(sCommunication, QStringLiteral("NmsMeasDD"), NmsDefinition().LastStartMs);

    ini.WriteString(sPath, QStringLiteral("UserDataDirectory"), Window.UserDataDir);
    ini.WriteString(sPath, QStringLiteral("UserDataDirIndentity"), Window.UserPathIdentity);
    ini.WriteInteger(sPath, QStringLiteral("UserPathIndex"), Window.UserPathIndex);

    ini.WriteBool(sDef, QStringLiteral("UserDef"), CurrentLogger->UserDirectory());
    ini.WriteBool(sDef, QStringLiteral("UserSubDir"), Window.UserSubDir);
    ini.WriteBool(sDef, QStringLiteral("After DR"), AfterDataRetrieval);
    ini.WriteBool(sDef, QStringLiteral("M-intervals"), NmsDefinition().NmsMultiInterval);
    ini.WriteInteger(sDef, QStringLiteral("AutoDataRetrieve"), AutoDataRetrieve);
    const TViewAfterConversion& v = ViewAfterConversion;
    ini.WriteBool(sDef, QStringLiteral("After DR View"), v.AfterRetrieval);
    ini.WriteBool(sDef, QStringLiteral("After Recon View DAT"), v.AfterReconversionDat);
    ini.WriteBool(sDef, QStringLiteral("After Recon View TSD"), v.AfterReconversionTsd);
    ini.WriteBool(sDef, QStringLiteral("After Recon View ROC"), v.AfterReconversionRoc);
    ini.WriteBool(sDef, QStringLiteral("After SS View"), v.AfterSequenceSelection);

    // Needs the model that will be current when the file is read, since the model selects the [MI]
    // and GPS keys. AppIniFileNameFor names the file by model, which keeps the two in step.
    sequenceSections(ini, Direction::Write, model);

    writeUnit(ini, QStringLiteral("TU"), QStringLiteral("TD"), TempUnitSetting);
    writeUnit(ini, QStringLiteral("TiU"), QStringLiteral("TiD"), TiUnitSetting);
    writeUnit(ini, QStringLiteral("PU"), QStringLiteral("PD"), PressUnitSetting);
    writeUnit(ini, QStringLiteral("SU"), QStringLiteral("SD"), SalUnitSetting);
    // Written field by field because this record holds two decimal counts, not a unit and its
    // decimals. writeUnit would suit its types but hide that.
    ini.WriteInteger(sFormats, QStringLiteral("PuD"), PuUnitSetting.Unit);
    ini.WriteInteger(sFormats, QStringLiteral("Co2D"), PuUnitSetting.Decimals);
    ini.WriteInteger(sFormats, QStringLiteral("AD"), AngleDecimals);
    writeUnit(ini, QStringLiteral("CU"), QStringLiteral("CD"), AngleUnitSetting);
    writeUnit(ini, QStringLiteral("LU"), QStringLiteral("LD"), LightUnitSetting);
    const TDataFileFormatSettings& f = DataFileFormatSettings();
    ini.WriteInteger(sFormats, QStringLiteral("DP"), f.DP);
    ini.WriteInteger(sFormats, QStringLiteral("DF"), f.DF);
    ini.WriteInteger(sFormats, QStringLiteral("DS"), f.DS);
    ini.WriteInteger(sFormats, QStringLiteral("TS"), f.TS);
    ini.WriteInteger(sFormats, QStringLiteral("FS"), f.FS);
    ini.WriteInteger(sFormats, QStringLiteral("D&TT"), f.DTT);

    ini.WriteBool(sTsd, QStringLiteral("Make"), ConversionSettings().TsdSettings.Make);
    ini.WriteBool(sTsd, QStringLiteral("IES"), ConversionSettings().TsdSettings.IES);
    ini.WriteInteger(sTsd, QStringLiteral("IS"), ConversionSettings().TsdSettings.IS);
    ini.WriteBool(sRoc, QStringLiteral("Make"), ConversionSettings().RocSettings.Make);
    ini.WriteBool(sRoc, QStringLiteral("m"), ConversionSettings().RocSettings.m);
    ini.WriteInteger(sRoc, QStringLiteral("Unit"), ConversionSettings().RocSettings.Unit);
    ini.WriteInteger(sRoc, QStringLiteral("TU"), ConversionSettings().RocSettings.TU);

    // ReadAppSettings does not load the last start date and time, so reading a file leaves both
    // fields in memory as they were.
    ini.WriteDate(sNms, QStringLiteral("LSdate"), NmsDefinition().NmsLastStartDate);
    ini.WriteTime(sNms, QStringLiteral("LStime"), NmsDefinition().NmsLastStartTime);

    if (EditionIndex == 2)
        ini.WriteInteger(sPu, QStringLiteral("Limit"), ConversionSettings().PuLimit);

    // Higher-numbered keys of an earlier, longer list stay; the reader takes them back.
    writeHistory(ini, QStringLiteral("LastRecorder"), Window.RecentRecorders);
    writeHistory(ini, QStringLiteral("Importfiles"), Window.ImportHistory);
    if (keepsSoundFiles(model))
        writeHistory(ini, QStringLiteral("Sonicfiles"), Window.RecentSoundFiles);

    if (!ini.UpdateFile())
        return failWith(Error, ini.errorText());
    return true;
}

// Switches to the current model's settings and works out where its data goes. A settings file that
// can't be read or saved does not stop it: the outcome and reason are returned in the result. A
// missing model or a folder that can't be created throws AppError.
TTypeSettings LoadTypeSettings(TAppWindowSettings& Window) {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder model is chosen"));
    const TLoggerType model = CurrentLogger->GetLoggerType();
    TTypeSettings result;
    result.TypeDir = TypeDirFor(model);
    result.DataPath = result.TypeDir;
    result.AppIniFileName = AppIniFileNameFor(model);
    // Must come before the read, which uses this as the default user folder. Otherwise a file
    // without the key would keep the folder of the model used before.
    Window.UserDataDir = result.TypeDir;
    result.SettingsSaved = ReadAppSettings(result.AppIniFileName, Window, &result.SettingsError);
    TypeDataDir = result.TypeDir;
    // Must come after the read, which sets both the flag and the folder. Without the flag,
    // DataPath stays the model's own folder even if a user folder is stored.
    if (CurrentLogger->UserDirectory())
        result.DataPath = Window.UserDataDir;
    // The model's folder is created even when data goes elsewhere. If either fails, the exception
    // leaves the settings and TypeDataDir already switched to the new model.
    for (const QString& folder : {TypeDataDir, result.DataPath})
        if (auto error = CreateFolderError(folder))
            throw AppError(*error);
    return result;
}

// Converts a number counted from 1 into a model counted from 0: 1 gives the first model and
// LoggerTypeCount the last. A number outside that range, such as 0, or a model that isn't allowed
// gives the first allowed type.
TLoggerType ModelFromRegistryNr(long long Nr) {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No recorder models are allowed"));
    // The range is checked on the full long long before the conversion, so a huge or negative
    // number can't be turned into a valid-looking model.
    if (Nr < 1 || Nr > LoggerTypeCount)
        return CurrentLogger->GetAllowedType(0);
    const TLoggerType model = ToLoggerType(Nr - 1);
    return CurrentLogger->IsAllowedType(model) ? model : CurrentLogger->GetAllowedType(0);
}

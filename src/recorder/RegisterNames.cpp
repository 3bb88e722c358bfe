/*
 * Builds the tables that give the registers of a recorder's ID memory or RAM their short names,
 * for one model and firmware. A table is indexed by register number and filled in layers: general
 * names first, then steps for groups of models and single models that overwrite them, so the order
 * of the steps is part of the result. The Make functions work from their arguments and the model
 * tables. The Build functions take model and firmware from CurrentLogger and also keep the result
 * in a global table until ClearRegisterNames empties it.
 */
#include "recorder/RegisterNames.h"

#include "core/CurrentLogger.h"
#include "recorder/MemoryImages.h"
#include "platform/AppError.h"
#include "recorder/Recorder.h"
#include "core/LoggerType.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

// Holds the table built last, whether for ID memory or RAM. The Build functions return a copy as
// well, so a caller that kept its own is not affected when this one is cleared or rebuilt.
TRegisterNames RegisterNames;

namespace {

// Width to which fixed ID names are padded. A longer name is not cut: MinCrtcL_L has ten
// characters and stays ten wide, which moves its value one column to the right in a dump.
constexpr int kIdWidth = 9;
constexpr int kWideIdWidth = 10; // the steps written for models 32 to 34
constexpr int kRamWidth = 10;

bool isOneOf(int model, std::initializer_list<int> models) {
    for (int m : models)
        if (m == model)
            return true;
    return false;
}

// Writes names into a table, never beyond it, padding fixed names to the current width.
class Namer {
public:
    // Keeps a reference to the caller's table, which must outlive the Namer. Writes land in that
    // table at once, so a step can mix Namer calls with the AddConstRegNames family on the same
    // table.
    Namer(TRegisterNames& names, int width) : names_(names), width_(width) {}

    // Affects later fix calls; names already written keep their padding. A step that changes the
    // width has to set it back, because the following steps use the same Namer.
    void setWidth(int width) { width_ = width; }

    void raw(int reg, const QString& name) {
        // Entry 0 stays empty because registers count from 1. Names past the end are dropped
        // silently, so a step can write the full map of a model group even when this model's
        // memory is shorter.
        if (reg >= 1 && static_cast<std::size_t>(reg) < names_.size())
            names_[static_cast<std::size_t>(reg)] = name;
    }
    void fix(int reg, const QString& name) { raw(reg, name.leftJustified(width_, u' ')); }
    void fix(int reg, const char* name) { fix(reg, QString::fromUtf8(name)); }
    // Consecutive fixed names from first on; nullptr stands for "NU".
    void list(int first, std::initializer_list<const char*> names) {
        // The position in the list decides the register: with first = 24 the fourth entry names
        // register 27. Adding or dropping one entry shifts the names behind it, so an unused
        // register needs its nullptr.
        int reg = first;
        for (const char* n : names)
            fix(reg++, n ? n : "NU");
    }
    // Writes nothing when last is below first, so callers can pass the memory length as last
    // without checking it.
    void nu(int first, int last) {
        for (int r = first; r <= last; ++r)
            fix(r, "NU");
    }
    // Blanks instead of an empty string keep the value column of a dump in place. The count is
    // taken as given and does not follow the current width.
    void blank(int reg, int count) { raw(reg, QString(count, u' ')); }
    // Prefix + i + Suffix for i = firstIndex.. at consecutive registers (fixed names).
    void series(int first, const QString& prefix, int firstIndex, int lastIndex, const QString& suffix = {}) {
        // The register and the number in the name run side by side from different starts: first =
        // 115, numbers 1 to 14 and suffix "_ISP" give 1_ISP at 115 and 14_ISP at 128.
        int reg = first;
        for (int i = firstIndex; i <= lastIndex; ++i)
            fix(reg++, prefix + QString::number(i) + suffix);
    }
    // A named constant family written as fixed names: Prefix_C<i>_<j>.
    void fixedConsts(int first, const QString& prefix, int firstConst, int lastConst) {
        // Ten registers per constant, with no gap between constants. TEMP with constants 0 to 5
        // takes sixty registers, from TEMP_C0_0 to TEMP_C5_9; starting at C1 does not leave room
        // for a C0.
        int reg = first;
        for (int i = firstConst; i <= lastConst; ++i)
            for (int j = 0; j <= 9; ++j)
                fix(reg++, QStringLiteral("%1_C%2_%3").arg(prefix).arg(i).arg(j));
    }
    // Prefix_REF_0..9 and the constants 1..5, as fixed names.
    void fixedReference(int first, const QString& prefix) {
        // The whole set takes sixty registers: REF_0 to REF_9 at first to first + 9, then C1_0 to
        // C5_9 at first + 10 to first + 59.
        for (int j = 0; j <= 9; ++j)
            fix(first + j, QStringLiteral("%1_REF_%2").arg(prefix).arg(j));
        fixedConsts(first + 10, prefix, 1, 5);
    }

private:
    TRegisterNames& names_;
    int width_;
};

// Prefix_REF_0..9 then the constants 1..5, made by rule.
void addReferenceConsts(TRegisterNames& names, const QString& prefix, int first) {
    // Same sixty-register layout as Namer::fixedReference, but the names keep their natural
    // length. raw does not use the width, so 0 serves here.
    for (int j = 0; j <= 9; ++j)
        Namer(names, 0).raw(first + j, QStringLiteral("%1_REF_%2").arg(prefix).arg(j));
    AddConstRegNamesRange(names, prefix, first + 10, 1, 5);
}

// ------------------------------------------------------------------ ID memory, by layout

void moorlinSteps(Namer& n, int model, const TRegisterNameFlags& flags) {
    // M1
    n.nu(24, 41);
    // Fills 42 to 80 in one run: the S_ names lie at 61 to 65, the 1_ names at 66 to 72 and the 2_
    // names at 74 to 80, with the unused register 73 between the last two.
    n.list(42, {"PCB_Pos",   "NSNR_L",  "NSNR_H",  "PSSM",   "MODE",    "RUN_STAT", "ACT_ADR_E", "ACT_ADR_P",
                "ACT_ADR_A", "MES_DEF", "ADR_INC", "FLAG",   "R_SAC",   "GM_MN",    "TRIM",      "PR_CNT",
                "RM_CNT",    "MC_CNT",  "L_ROM",   "S_ITC",  "S_CNTH0", "S_CNTH1",  "S_CNTM",    "S_CNTS",
                "1_ITC",     "1_CNTH0", "1_CNTH1", "1_CNTM", "1_CNTS",  "1_NCNT0",  "1_NCNT1",   nullptr,
                "2_ITC",     "2_CNTH0", "2_CNTH1", "2_CNTM", "2_CNTS",  "2_NCNT0",  "2_NCNT1"});
    n.nu(81, 83);
    // M2
    if (flags.Type0BurstFirmware)
        n.list(84, {"TBmin_L", "TBmin_H", "TBmax_L", "TBmax_H"});
    else
        n.list(84, {nullptr, "MaxTb_L", "MMTb_H", "MinTb_L"});
    // M3
    n.list(88, {"CRC_L", "CRC_H"});
    // M4
    if (isOneOf(model, {1, 30, 35})) {
        // These three models share the layout but use some registers differently, so this block
        // must follow the general names. Here ABAR_L to MinTib_L replace the NU entries at 30 to
        // 40.
        n.list(30, {"ABAR_L", "ABAR_H", "MaxTb_L", "MMTb_H", "MinTb_L", "MaxPb_L", "MMPb_H", "MinPb_L",
                    "MaxTib_L", "MMTib_H", "MinTib_L"});
        n.nu(51, 51);
        n.nu(55, 55);
        n.list(59, {"E2PSCNT", "E2PTCNT"});
        // Covers 82 to 87 and so replaces two NU entries and the four names just given to 84 to
        // 87, whichever branch wrote them.
        n.list(82, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H", "TsensNr", "PsensNr"});
    }
}

void kvoSteps(Namer& n, int model, uint8_t firmware) {
    // The tables hold one threshold per model, and the three results are tested separately. geA
    // chooses between the M0/M1/Scnt and the CNTH/CNTM names, geB brings in the start date, and
    // geW chooses the form of the seven interval definitions; where geW holds, geA has no effect
    // on those.
    const bool geA = FirmwareAtLeast(firmware, LoggerFirmwareMinA[model]);
    const bool geB = FirmwareAtLeast(firmware, LoggerFirmwareMinB[model]);
    const bool geW = FirmwareAtLeast(firmware, LoggerWordIntervalMinFirmware[model]);
    const bool heart = isOneOf(model, {23, 26, 29});

    // Replaces the NU entries that MakeIdRegisterNames put at 24 to 29; older firmware keeps them.
    if (geB) // K1
        n.list(24, {"S_Year", "S_Month", "S_Day", "S_Hour", "S_Minute", "S_second"});
    // In this layout the CRC is named at 30 and 31, while moorlinSteps names it at 88 and 89.
    n.list(30, {"CRC_L", "CRC_H"}); // K2
    // K3
    if (isOneOf(model, {25, 31})) {
        // This branch and the two after it each name the seven registers 32 to 38, so a new
        // variant has to supply seven entries as well or it leaves registers without a name.
        n.list(32, {nullptr, "Channel", "PAN_L", "PAN_H", "Node_L", "Node_H", nullptr});
    } else if (model == 32) {
        n.setWidth(kWideIdWidth);
        n.list(32, {"L_POR_A0", "L_POR_A1", "L_POR_A2", "L_POR_A3", "MaxDepth", "CalibMode", nullptr});
        n.setWidth(kIdWidth);
    } else {
        n.list(32, {nullptr, "F_PORA_E", "F_PORA_P", "F_PORA_W", "L_PORA_E", "L_PORA_P", "L_PORA_W"});
    }
    // K4
    n.fix(39, "PC_PORCNT");
    // Registers 40 and 41 are named for models with pressure and marked unused for the rest, so
    // neither is left empty.
    if (LoggerHasPressure[model])
        n.list(40, {"ABAR_L", "ABAR_H"});
    else
        n.nu(40, 41);
    n.list(42, {"PCB_Pos", "NSNR_L", "NSNR_H", "PSSM", "MODE", "RUN_STAT"});
    // K5
    if (isOneOf(model, {25, 31, 32}))
        n.list(48, {"ExF_ADR_0", "ExF_ADR_1", "ExF_ADR_2", "ExF_ADR_3", "MeasCnt_0", "MeasCnt_1", "MeasCnt_2",
                    "FLAG", "TRIM", "PR_CNT", "RM_CNT", "Seq.Point", nullptr});
    else
        n.list(48, {"ACT_ADR_E", "ACT_ADR_P", "ACT_ADR_A", "NCNTO", "NCNT1", "ISP", "ISC_CNT", "FLAG", "TRIM",
                    "PR_CNT", "RM_CNT", "R_SAC", nullptr});
    // K6
    if (heart)
        n.fix(54, "FLAG2");
    else if (model == 6)
        n.fix(60, "SAL_HL");
    // K7
    n.fix(61, "S_ITC");
    // Names 62 to 64, the middle of the five registers from S_ITC at 61 to S_CNTS at 65.
    if (geA)
        n.list(62, {"S_M0", "S_M1", "S_Scnt"});
    else
        n.list(62, {"S_CNTH0", "S_CNTH1", "S_CNTM"});
    n.fix(65, "S_CNTS");
    // Takes the place of the five names just given to 61 to 65, so it must come after them. From
    // the same threshold on, 24 to 29 carry the start date down to S_second, while this copy ends
    // with S_Minute.
    if (geB) // K8
        n.list(61, {"S_Year", "S_Month", "S_Day", "S_Hour", "S_Minute"});
    // The list that starts at 48 ended with NU at register 60; these three models name it.
    if (isOneOf(model, {24, 26, 27})) // K9
        n.fix(60, "RFD_REF");
    // K10: seven interval definitions of seven registers
    for (int k = 1; k <= 7; ++k) {
        // Base register of definition k: 66 for k = 1 and 108 for k = 7. The seventh definition
        // ends at 114, directly before the ISP names that start at 115.
        const int b = 59 + 7 * k;
        const QString d = QString::number(k);
        n.fix(b, d + "_ITCV");
        if (geW) {
            int r = b + 1;
            for (const char* s : {"_ICO", "_IC1", "_PSdef", "_Scnt", "_N0", "_N1"})
                n.fix(r++, d + s);
        } else {
            int r = b + 1;
            // Either branch supplies three names, at b + 1 to b + 3, and the loop after them fills
            // b + 4 to b + 6. A definition thus keeps its seven registers whatever the firmware,
            // and the bases of the later ones stay right.
            if (geA)
                for (const char* s : {"_M0", "_M1", "_Scnt"})
                    n.fix(r++, d + s);
            else
                for (const char* s : {"_CNTH0", "_CNTH1", "_CNTM"})
                    n.fix(r++, d + s);
            for (const char* s : {"_CNTS", "_NCNT0", "_NCNT1"})
                n.fix(r++, d + s);
        }
    }
    // K11
    n.series(115, QString(), 1, 14, QStringLiteral("_ISP"));
    // Runs from 129 to 139. Several later steps rename parts of it, such as model 7 from 133 on
    // and models 33 and 34 from 133 on.
    n.list(129, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H", "MAXPB_L", "MMPB_H", "MinPB_L", "MAXTB_L", "MMTB_H",
                 "MINTB_L", "PSensType"});
    // For these models 129 to 135, DAC1_L to MinPB_L, are unused; the MAXTB_L to PSensType names
    // from 136 on stay.
    if (heart) // K12
        n.nu(129, 135);
    // K13
    if (model == 7) {
        // Model 7 uses the common map with many registers redefined, so its names go over the ones
        // above. Register 24 becomes NU again and 25 to 29 lose their start date names if they had
        // any.
        n.list(24, {nullptr, "N/S", "E/W", "Lati-kvad", "Long-kvad", "Prim-code"});
        n.list(59, {"FLAG2", "HDNSREF"});
        for (int k = 1; k <= 7; ++k) {
            const QString d = QString::number(k);
            // Replaces the second and third register of an interval definition, 67 and 68 for k =
            // 1, and leaves the other five names of that definition as they are.
            n.fix(60 + 7 * k, d + "_CNTH");
            n.fix(61 + 7 * k, d + "_CNTG");
            // Four registers per interval, 133 to 136 for k = 1 and 157 to 160 for k = 7. This
            // overwrites the limit names and PSensType at 133 to 139, which the list below brings
            // back in part from 194 on.
            const int r = 133 + 4 * (k - 1);
            n.fix(r, "I" + d + "C_H");
            n.fix(r + 1, "I" + d + "C_M");
            n.fix(r + 2, "I" + d + "C_N0");
            n.fix(r + 3, "I" + d + "C_N1");
        }
        // Continues without a gap behind the intervals, from 161 to 199. The SI_ names take 165 to
        // 171 and the pressure and temperature limits end the list at 194 to 199.
        n.list(161, {"GPSMC_L", "GPSMC_H",  "GOODC_L", "GOODC_H", "SI_ITCV", "SI_H",    "SI_G",   "SI_M",
                     "SI_S",    "SI_N0",    "SI_N1",   nullptr,   "L_ITCV",  "L_MCH",   "L_MCG",  "L_MCM",
                     "L_MCS",   "L_GPSCNT", "L_RITCV", "L_RMCH",  "L_RMCG",  "L_RMCM",  "L_RMCS", "L_RN0",
                     "L_RN1",   "L_N0",     "L_N1",    "L_ISP",   "LGCNT_L", "LGCNT_H", "TDC_1",  "TDC_2",
                     "TDC_3",   "MAXPB_L",  "MMPB_H",  "MinPB_L", "MAXTB_L", "MMTB_H",  "MINTB_L"});
        n.list(380, {"Gain1_L", "Gain1_H", "Gain2_L", "Gain3_H"});
        for (int k = 1; k <= 4; ++k) {
            const QString m = "M" + QString::number(k);
            // Four registers for each M number directly behind the gains at 380 to 383: M1 starts
            // at 384 and M4 ends at 399.
            const int r = 384 + 4 * (k - 1);
            n.fix(r, m + "HG_L");
            n.fix(r + 1, m + "HG_H");
            n.fix(r + 2, m + "LG_L");
            n.fix(r + 3, m + "LG_H");
        }
    }
    // K14
    if (isOneOf(model, {33, 34})) {
        // Names in this block are padded to ten. The width goes back to nine at its end, because
        // the calibration and later steps share the Namer.
        n.setWidth(kWideIdWidth);
        n.fix(54, "ISC_Cnt");
        n.fix(60, "Tx_ID");
        // Takes 133 to 153, which pushes the pressure and temperature limits and PSensType to 163
        // to 169; the registers between the two lists are unused.
        n.list(133, {"Pulse_L",  "Pulse_H",  "P_Int_L",  "P_Int_H",   "Pack_Int",  "TestTP_ON", "Tx_Year",
                     "Tx_Month", "Tx_Day",   "Tx_Hour",  "Tx_Minute", "MES_ADR_E", "MES_ADR_P", "MES_ADR_W",
                     "Tx_ADR_E", "Tx_ADR_P", "Tx_ADR_W", "MES_Cnt_l", "MES_Cnt_h", "Tx_Cnt_l",  "Tx_Cnt_h"});
        n.nu(154, 162);
        n.list(163, {"MAXPB_L", "MMPB_H", "MinPB_L", "MAXTB_L", "MMTB_H", "MINTB_L", "PSensType"});
        n.nu(350, 352);
        n.setWidth(kIdWidth);
    }
}

void calibrationSteps(Namer& n, int model, uint8_t firmware) {
    // The start registers of the calibration sets come from the model table, so one step serves
    // models whose sets lie in different places. The table is indexed by the model number without
    // a check.
    const TRec& rec = LoggerTypeTable[model];
    const bool heart = isOneOf(model, {23, 26, 29});
    // Sixty registers from TCalReg to TCalReg + 59. For some models furtherSteps later puts Ttic
    // names over the first fifty.
    n.fixedConsts(rec.TCalReg, QStringLiteral("TEMP"), 0, 5); // T1
    // Thirty registers, 200 to 229.
    if (heart)                                                // T2
        n.list(200, {nullptr,     "Fs_l",      "Fs_h",      "DelCyc_l",  "DelCyc_h",  "Period_1",
                     "Period_2",  "Period_3",  "Max-BPM_l", "Max-BPM_h", "Min-BPM_l", "Min-BPM_h",
                     "OneprMin",  "LP-FIR_C1", "LP_FIR_C2", "LP_FIR_C3", "LP_FIR_C4", "LP_FIR_C5",
                     "LP-PScale", "HP-IIRA01", "HP-IIRA02", "HP-IIRA03", "HP-IIRA11", "HP-IIRA12",
                     "HP-IIRA13", "HP-IIRA21", "HP-IIRA22", "HP-IIRA23", "HP-IIRB_l", "HP-IIRB_h"});
    // T3
    if (LoggerHasPressure[model] && !heart) {
        // Two sets of sixty: constants 0 to 5 at PCalReg, then ten REF registers and constants 1
        // to 5 at TiCalReg.
        n.fixedConsts(rec.PCalReg, QStringLiteral("Pres"), 0, 5);
        n.fixedReference(rec.TiCalReg, QStringLiteral("PTR"));
    } else if (model == 8) {
        // Only a third of the map of model 8: Za takes 150 to 209 and Zar 330 to 389. furtherSteps
        // fills the space between them and behind them with the X and Y sets.
        n.fixedConsts(150, QStringLiteral("Za"), 0, 5);
        n.fixedReference(330, QStringLiteral("Zar"));
    } else if (!isOneOf(model, {23, 26, 29, 33, 34})) {
        // Without pressure the sixty registers from PCalReg to PCalReg + 59 get dashes instead of
        // NU. The five models excluded above get no names in this step.
        for (int r = rec.PCalReg; r < rec.PCalReg + 60; ++r)
            n.fix(r, "------");
    }
    // T4
    if (isOneOf(model, {1, 30, 35}))
        n.fixedConsts(model == 1 && firmware == 1 ? 270 : 190, QStringLiteral("Ti"), 0, 5);
}

void conductivitySteps(Namer& n, TRegisterNames& names, int model) {
    if (!isOneOf(model, {6, 10, 25, 31}))
        return;
    // Separates model 25 from the other three. Model 31 therefore passes through the Salt and STR
    // branches of models 6 and 10, and the last block of this function marks those registers
    // unused again.
    const bool m25 = model == 25;
    // D1
    if (m25)
        n.list(133, {"MinCrB_L", "MinCrB_H", "MaxCrB_L", "MaxCrB_H", nullptr});
    else
        n.nu(133, 137);
    // D2
    n.list(138, {"SSTYPE", "PSTYPE"});
    // Constants 0 to 5 take 320 to 379. The reference set on the next line follows at 380 to 439
    // and the limits at 440, so the three blocks meet without a gap.
    AddConstRegNamesRange(names, m25 ? QStringLiteral("Cr") : QStringLiteral("Salt"), 320, 0, 5);
    addReferenceConsts(names, m25 ? QStringLiteral("CrtcL") : QStringLiteral("STR"), 380);
    // D3
    if (isOneOf(model, {25, 31}))
        n.list(440, {"MinPB_L", "MinPB_H", "MaxPB_L", "MaxPB_H", "MinTB_L", "MinTB_H", "MaxTB_L", "MaxTB_H",
                     nullptr});
    else
        n.list(440, {"MaxPB_L", "MMPB_H", "MinPB_L", "MaxTB_L", "MMTB_H", "MinTB_L", "MaxSB_L", "MMSB_H",
                     "MinSB_L"});
    // D4
    n.list(449, {"ASalT_L", "ASalT_H", "SalBT_L", "SalBT_H", "SRT_TL_L", "SRT_TL_H", "SRT_TH_L", "SRT_TH_H"});
    if (m25)
        n.nu(457, 459);
    else
        n.list(457, {"MaxSTB_L", "MMTSB_H", "MinSTB_L"});
    // D5
    n.series(460, QStringLiteral("Offset_"), 0, 9);
    // The constants start at 1, so C1_0 lies at 470 and C5_9 at 519. The ten Offset_ registers at
    // 460 to 469 stand where a REF block stands in the other sets.
    AddConstRegNamesRange(names, m25 ? QStringLiteral("CRtcH") : QStringLiteral("STR1"), 470, 1, 5);
    // D6
    if (m25)
        n.list(520, {nullptr, nullptr, nullptr, "MinCrtcL_L", "MinCrtcL_H", "MaxCrtcL_L", "MaxCrtcL_H",
                     nullptr, nullptr, nullptr});
    else
        n.list(520, {"MaxSTB1_L", "MMTSB1_H", "MinSTB1_L", "MaxPTB_L", "MMPTB_H", "MinPTB_L", "MaxPTB1_L",
                     "MMPTB1_H", "MinPTB1_L", nullptr});
    // D7: twelve constants of ten registers
    n.fixedConsts(530, QStringLiteral("SA11"), 0, 9);
    // Constants 10 and 11 take 630 to 649 and are written without the underscore before the C:
    // SA11C10_0 has nine characters, the fixed width, where SA11_C10_0 would have ten.
    for (int i = 10; i <= 11; ++i)
        for (int j = 0; j <= 9; ++j)
            n.fix(630 + 10 * (i - 10) + j, QStringLiteral("SA11C%1_%2").arg(i).arg(j));
    // D8
    if (isOneOf(model, {25, 31})) {
        // From here to 829 lie three sets of sixty: CtcL at 650, Ctch at 710 and Ti at 770. The
        // limits that follow run from 830 to 848.
        addReferenceConsts(names, QStringLiteral("CtcL"), 650);
        n.fixedReference(710, QStringLiteral("Ctch"));
        n.fixedConsts(770, QStringLiteral("Ti"), 0, 5);
        n.list(830, {"MaxTiB_L", "MMTiB_H", "MinTiB_L", "MinCrtcH_L", "MinCrtcH_H", "MaxCrtcH_L",
                     "MaxCrtcH_H", "MinCB_L", "MinCB_H", "MaxCB_L", "MaxCB_H", "MinCtcBL_L", "MinCtcBL_H",
                     "MaxCtcBL_L", "MaxCtcBL_H", "MinCtcBH_L", "MinCtcBH_H", "MaxCtcBH_L", "MaxCtcBH_H"});
        // The one register between the limits and the next constants; it shows as blanks, not as
        // NU.
        n.blank(849, 10);
        // Four sets with constants 0 to 5, sixty registers each, so the starts are 60 apart and
        // the last set ends at 1089.
        AddConstRegNames(names, QStringLiteral("Ttic"), 850, 0);
        AddConstRegNames(names, QStringLiteral("Ptic"), 910, 0);
        AddConstRegNames(names, QStringLiteral("Ctic"), 970, 0);
        AddConstRegNames(names, QStringLiteral("Crti"), 1030, 0);
        // Marks the whole tail first and then names 1100 to 1111 in it. In the opposite order the
        // twelve names would be lost.
        n.nu(1090, 1156);
        n.list(1100, {"MinTiCorL", "MinTiCorH", "MaxTiCorL", "MaxTiCorH", "MinPiCorL", "MinPiCorH",
                      "MaxPiCorL", "MaxPiCorH", "MinCiCorL", "MinCiCorH", "MaxCiCorL", "MaxCiCorH"});
    } else {
        // Marks the rest as unused for models 6 and 10. furtherSteps runs later and names 650 to
        // 655 again for model 10.
        n.nu(650, 731);
    }
    // D9
    if (model == 31) {
        // Strikes out what model 31 does not use after the shared steps have run, so it has to
        // stay last. What survives from them includes PSTYPE at 139, the limits at 440 to 448, the
        // Ti constants at 770 to 829 with their limits to 832, and Ttic and Ptic at 850 to 969.
        n.nu(138, 138);
        n.nu(320, 439);
        n.nu(449, 769);
        n.nu(833, 849);
        n.nu(970, 1099);
        n.nu(1108, 1111);
    }
}

void logicRegisters(Namer& n) {
    // Used for models 9, 10 and 14. It writes over 24 to 29, 32, 59 and 60, so it must run after
    // the layout step that names those registers first.
    n.list(24, {"LCAdr_E", "LCAdr_P", "LCAdr_W", "TDCnt_1", "TDCnt_2", "TDCnt_3"});
    n.fix(32, "LC_CNT");
    n.list(59, {"PLR_H", "PLR_L"});
}

void sonicSteps(Namer& n, int model, uint8_t firmware, int ridLength) {
    // Numbers the remaining registers from 1 up to the end of the ID memory. With offset 331,
    // register 332 becomes 1_Var and 345 becomes 14_Var; the offset is the last register that has
    // a name of its own.
    auto variables = [&](int first, int offset) {
        for (int r = first; r <= ridLength; ++r)
            n.raw(r, QString::number(r - offset) + QStringLiteral("_Var    "));
    };
    // The map of model 13 depends on the firmware: below 8 it is that of model 21, with twelve
    // names from 320, and at exactly 8 it has twenty. For higher firmware neither branch applies
    // and the names of the earlier steps stay.
    if (model == 21 || (model == 13 && firmware < 8)) {
        n.list(320, {"Adr_E", "Adr_P", "Adr_A", "Kvo-ComNr", "Inr", "DSPVNR", "SR_LC", "Radr_E", "Radr_P",
                     "Radr_A", "G_LC", "MeasStat"});
        variables(332, 331);
    } else if (model == 13 && firmware == 8) {
        n.list(320, {"Adr_E",  "Adr_P",  "Adr_A",    "Kvo-ComNr", "LevRef", "L_CNT",  "Log Code",
                     nullptr,  nullptr,  nullptr,    "DSPVNR",    "SR_LC",  "Radr_E", "Radr_P",
                     "Radr_A", "LL_CNT", "MeasStat", "Log Code",  "LevRef", nullptr});
        // The list above ends at 339, so numbering starts again at 1 with register 340, eight
        // registers later than in the other map.
        variables(340, 339);
    }
}

void fumaroSteps(Namer& n, TRegisterNames& names) {
    // The names of this step are up to ten characters long. The width is set back at the end.
    n.setWidth(kWideIdWidth);
    n.fix(60, "Rel-Status");
    n.nu(129, 132);
    n.list(133, {"SharkMode", "TimeSlot", "BulkDef_L", "BulkDef_H", "Rel_Year", "Rel_Month", "Rel_Day",
                 "Rel_Hour", "Rel_Min", "Rel_Sec"});
    // Eight groups of four registers, numbered 0 to 3 within the group, fill 143 to 174. The list
    // after the loop continues at 175, so another group would need the later starts moved.
    int reg = 143;
    for (const char* p :
         {"C+3D_W_A", "Calc_W_A", "Bulk_W_A", "Stat_W_A", "Light_W_A", "Bulk_T_A", "Stat_T_A", "Light_T_A"}) {
        AddNumberedRegNames(names, QString::fromUtf8(p), reg, 4);
        reg += 4;
    }
    n.list(175, {"Tilt_Lim_1", "Tilt_Lim_2", "WeDr_Lim_L", "WeDr_Lim_H", "Dead_DR_L", "Dead_DR_H", "Dead_T_L",
                 "Dead_T_H", "AcRel_D_L", "AcRel_D_H", "AcRel_T_L", "AcRel_T_H"});
    AddNumberedRegNames(names, QStringLiteral("Latitude_"), 187, 4);
    AddNumberedRegNames(names, QStringLiteral("Longitud_"), 191, 4);
    // Thirty-eight registers with the numbers 0 to 37, at 195 to 232; the MA_Orbi_ names take the
    // next thirty-eight and end at 270.
    AddNumberedRegNames(names, QStringLiteral("SR_Orbi_"), 195, 38);
    AddNumberedRegNames(names, QStringLiteral("MA_Orbi_"), 233, 38);
    n.nu(271, 280);
    n.list(281, {"ArPSIZE_L", "ArPSIZE_H", "ArXSIZE_L", "ArXSIZE_H", "ArYSIZE_L", "ArYSIZE_H"});
    n.nu(287, 320);
    // Ranges and 8-byte constants, back to back from 321 to 936.
    struct Block {
        int reg;
        const char* prefix;
        int lastConst; // -1: a range of four registers
    };
    // A start follows from the entry before it. Ti_1° has constants 0 and 1 of eight bytes, 16
    // registers from 329 to 344; Ti_5° has six, 48 registers from 345 to 392, so T_b starts at
    // 393. Nothing checks this at run time: a wrong start or lastConst leaves a gap or overwrites
    // a neighbour.
    static const Block blocks[] = {
        {321, "Ti_b", -1}, {325, "Ti_u", -1}, {329, "Ti_1°", 1}, {345, "Ti_5°", 5}, {393, "T_b", -1},
        {397, "T_u", -1},  {401, "Ttic1", 1}, {417, "T_1°", 1},  {433, "Ttic5", 5}, {481, "T_5°", 5},
        {529, "P_b", -1},  {533, "Ptic1", 1}, {549, "Ptc1", 1},  {565, "P_1°", 1},  {581, "Ptic5", 5},
        {629, "Ptc5", 5},  {677, "P_5°", 5},  {725, "L_b", -1},  {729, "Ltic1", 1}, {745, "Ltc1", 1},
        {761, "L_1°", 1},  {777, "Ltic5", 5}, {825, "Ltc5", 5},  {873, "L_5°", 5},  {921, "X_b", -1},
        {925, "Y_b", -1},  {929, "Z_b", -1},  {933, "C_b", -1},
    };
    for (const Block& b : blocks) {
        // The prefixes contain the degree sign, which is outside ASCII, so the text has to be
        // converted as UTF-8.
        const QString prefix = QString::fromUtf8(b.prefix);
        if (b.lastConst < 0)
            AddRangeRegNames(names, prefix, b.reg);
        else
            AddConstRegNamesSized(names, prefix, b.reg, 0, b.lastConst, 7);
    }
    // Ten registers, 937 to 946, directly behind the C_b range, which starts at 933.
    n.list(937, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H", "ADC-Off_L", "ADC-Off_H", "ADC-Gain1", "ADC-Gain2",
                 "ADC-Gain3", "ADC-Gain4"});
    n.nu(947, 1024);
    n.setWidth(kIdWidth);
}

// Runs after the layout, calibration and conductivity steps, so its names win over theirs. The
// order inside matters as well: several models match more than one block, and the later block
// refines the earlier one.
void furtherSteps(Namer& n, TRegisterNames& names, int model, uint8_t firmware,
                  const TRegisterNameFlags& flags) {
    const TRec& rec = LoggerTypeTable[model];
    const int len = rec.RidLength;
    // X1
    if (model == 10) {
        logicRegisters(n);
        // Goes over the first six of the registers that conductivitySteps marked unused from 650
        // on.
        n.list(650, {"PTCBL_H", "PTCBL_L", "PTCBH_H", "PTCBH_L", "RPLR_H", "RPLR_L"});
    }
    // X2
    if (isOneOf(model, {12, 17, 18, 19, 20})) {
        n.list(59, {"DEG_REF", "DEG_CNT"});
        // Model 17 belongs to the group above but uses 59 and 60 differently, so it replaces the
        // two names just written.
        if (model == 17)
            n.list(59, {"BU/AV_CNT", "Z1"});
    }
    // X3
    if (model == 8) {
        // With the Z sets from calibrationSteps this completes an unbroken map: Za 150, Ya 210, Xa
        // 270, Zar 330, Yar 390 and Xar 450, sixty registers each, and then nine limits at 510 to
        // 518.
        n.fixedConsts(270, QStringLiteral("Xa"), 0, 5);
        n.fixedReference(450, QStringLiteral("Xar"));
        n.fixedConsts(210, QStringLiteral("Ya"), 0, 5);
        n.fixedReference(390, QStringLiteral("Yar"));
        n.list(510, {"MaxXb_L", "MMXb_H", "MinXb_L", "MaxYb_L", "MMYb_H", "MinYb_L", "MaxZb_L", "MMZb_H",
                     "MinZb_L"});
    }
    // X4
    if (isOneOf(model, {9, 14})) {
        logicRegisters(n);
        n.list(320, {"PTCBL_H", "PTCBL_L", "PTCBH_H", "PTCBH_L", "RPLR_H", "RPLR_L"});
        // Everything behind the six names at 320 to 325 is unused up to the model's ID length.
        n.nu(326, len);
    }
    // X5
    if (isOneOf(model, {11, 12, 14, 17, 18, 19, 20})) {
        n.list(320, {"OrigoX_L", "OrigoX_H", "OrigoY_L", "OrigoY_H", "MaxXaB_L", "MMXaB_H", "MinXaB_L",
                     "MaxYaB_L", "MMYaB_H", "MinYaB_L"});
        n.nu(330, len);
        // Model 14 matches both this block and the one before it. The list at 320 has just
        // replaced its PTCBL to RPLR names there, and they are written again ten registers higher,
        // at 330 to 335.
        if (model == 14)
            n.list(330, {"PTCBL_H", "PTCBL_L", "PTCBH_H", "PTCBH_L", "RPLR_H", "RPLR_L"});
    }
    // X6
    if (isOneOf(model, {17, 18, 19, 20}))
        n.list(320, {"OrigoX_L", "OrigoX_H", "OrigoY_L", "OrigoY_H", "OrigoZ_L", "OrigoZ_H", "MaxTXB_L",
                     "MaxTXB_H", "MinTXB_L", "MinTXB_H", "MaxTYB_L", "MaxTYB_H", "MinTYB_L", "MinTYB_H",
                     "MaxTZB_L", "MaxTZB_H", "MinTZB_L", "MinTZB_H", "OrigoU_L", "OrigoU_H", "OrigoV_L",
                     "OrigoV_H", "OrigoW_L", "OrigoW_H", "MaxUB_L",  "MaxUB_H",  "MinUB_L",  "MinUB_H",
                     "MaxVB_L",  "MaxVB_H",  "MinVB_L",  "MinVB_H",  "MaxWB_L",  "MaxWB_H",  "MinWB_L",
                     "MinWB_H",  "MVec_L",   "MVec_H"});
    // X7
    if (model == 20 || (model == 19 && flags.MagBinTempCorrection)) {
        // Registers 356 and 357 were named MVec_L and MVec_H just above; with these temperature
        // constants present they become blank together with 358 and 359.
        for (int r = 356; r <= 359; ++r)
            n.blank(r, 7);
        // Three sets of constants 1 to 5, fifty registers each, at 360 to 409, 410 to 459 and 460
        // to 509; six limits follow at 510 to 515.
        n.fixedConsts(360, QStringLiteral("UTR"), 1, 5);
        n.fixedConsts(410, QStringLiteral("VTR"), 1, 5);
        n.fixedConsts(460, QStringLiteral("WTR"), 1, 5);
        n.list(510, {"MREF_L", "MREF_H", "AccTr_L", "AccTr_H", "MagTr_L", "MagTr_H"});
        if (model == 20 || flags.AccBinTempCorrection) {
            n.list(516, {"MAXPTC_L", "MMPTC_H",  "MINPTC_L", "MAXXTC_L", "MMXTC_H",  "MINXTC_L", "MAXYTC_L",
                         "MMYTC_H",  "MINYTC_L", "MAXZTC_L", "MMZTC_H",  "MINZTC_L", "MAXUTC_L", "MMUTC_H",
                         "MINUTC_L", "MAXVTC_L", "MMVTC_H",  "MINVTC_L", "MAXWTC_L", "MMWTC_H",  "MINWTC_L"});
            // The list before this ends at 536. For model 19 the registers 537 and 538 stay NU, as
            // the general step for the group left them.
            if (model == 20)
                n.list(537, {"OrsoTr_L", "OrsoTr_H"});
            n.nu(539, 539);
            n.fixedConsts(540, QStringLiteral("XTR"), 1, 5);
            n.fixedConsts(590, QStringLiteral("YTR"), 1, 5);
            n.fixedConsts(640, QStringLiteral("ZTR"), 1, 5);
            n.nu(690, len);
        }
    }
    // X8
    if (model == 19)
        n.nu(516, OldRidLengths[1]);
    else if (isOneOf(model, {17, 18}))
        n.nu(516, len);
    // X9
    sonicSteps(n, model, firmware, len);
    // X10
    if (model == 22) {
        n.list(59, {"MxCnt", "MxAdr"});
        // Splits the distance from 200 into constant and byte: register 237 gives 37, hence
        // Ligh_C3_7. The loop ends at 258, and 259 is written separately because its name has a
        // blank in it.
        for (int r = 200; r <= 258; ++r)
            n.fix(r, QStringLiteral("Ligh_C%1_%2").arg((r - 200) / 10).arg((r - 200) % 10));
        n.fix(259, "Ligh_ C5_9");
        // Sixty registers, 260 to 319, directly behind the Ligh_ constants.
        n.fixedReference(260, QStringLiteral("LTR"));
    }
    // X11
    if ((model == 1 && firmware >= 2) || model == 30 || model == 35) {
        // Later firmware of model 1, and models 30 and 35, replace the TEMP, Pres and Ti names
        // from calibrationSteps. Ttic and Ptic have constants 0 to 4, fifty registers each, and Ti
        // has 0 to 5.
        AddConstRegNamesRange(names, QStringLiteral("Ttic"), rec.TCalReg, 0, 4);
        AddConstRegNamesRange(names, QStringLiteral("Ptic"), rec.PCalReg, 0, 4);
        AddConstRegNamesRange(names, QStringLiteral("Ti"), rec.TiCalReg, 0, 5);
        // The fixed part is contiguous: nine constants of ten from 250 to 339, then T2ohm to 379,
        // P2V to 399 and T to 439.
        AddConstRegNamesRange(names, QStringLiteral("Paine"), 250, 0, 8);
        AddConstRegNamesRange(names, QStringLiteral("T2ohm"), 340, 0, 3);
        AddConstRegNamesRange(names, QStringLiteral("P2V"), 380, 0, 1);
        AddConstRegNamesRange(names, QStringLiteral("T"), 400, 0, 3);
        n.list(440, {"MinTiCorL", "MinTiCorH", "MaxTiCorL", "MaxTiCorH", "MinPiCorL", "MinPiCorH",
                     "MaxPiCorL", "MaxPiCorH", "TIC_TL_L", "TIC_TL_H", "TIC_TM_L", "TIC_TM_H", "MaxTiB_L",
                     "MMTiB_H", "MinTiB_L"});
        // The one family in this block with eight bytes per constant, so C0 and C1 take 16
        // registers, 455 to 470. With ten bytes the names would run into PBin_Z_L at 471.
        AddConstRegNamesSized(names, QStringLiteral("Pcor"), 455, 0, 1, 7);
        n.list(471, {"PBin_Z_L", "PBin_Z_H", "PaineSN_0", "PaineSN_1", "PaineSN_2"});
    }
    // X12
    if (model == 35) {
        // Replaces 32 to 37, the last of them with NU.
        n.list(32, {"LC-Snr_0", "LC-Snr_1", "LC-Snr_2", "ZeroBn_0", "ZeroBn_1", nullptr});
        // Writes over the fifty Ptic names that the block above has just given to the same
        // registers, so it must come second.
        AddConstRegNamesRange(names, QStringLiteral("LCcc"), rec.PCalReg, 0, 4);
    }
    // X13
    if (model == 32)
        fumaroSteps(n, names);
}

// ------------------------------------------------------------------ RAM, by layout

void heartRateRam(Namer& n) {
    // Names 1 to 114 through consecutive lists and series. Registers beyond that, if the model's
    // RAM is longer, keep an empty name.
    n.list(1, {"FlagHeartL", "FlagHeartH", "FlagMeasL",  "FlagMeasH", "FlagProto", "FlagTimeOu", "FlagCLK",
               "FlagEFlash", "FlagSerial", "NextStep",   nullptr,     "BadMCnt_L", "BadMCnt_H",  "ExtMCnt_L",
               "ExtMCnt_H",  "TempMatc_L", "TempMatc_H", "MeasBuff1", "MeasBuff2", "MeasBuff3"});
    n.nu(21, 30);
    n.list(31, {"TickTimer1", "TickTimer2"});
    n.nu(33, 38);
    n.list(39,
           {"PCPorCount", "crc16-L",    "crc16-H",    "DataAddr1", "DataAddr2",  "DataAddr3",  "DataAddr4",
            "Mode",       "RunStatus",  "ACT_ADR_E",  "ACT_ADR_P", "ACT_ADR_W",  "MeasCountL", "MeasCountH",
            "SeqPtr",     "PSN",        "INDFlag",    "PcCom",     "PorCounter", "RMCounter",  "WrCountMax",
            "RFDelay",    "Start_Year", "Start_Mont", "Start_Day", "Start_Hour", "Start_Min"});
    // Two digits with a leading zero, Sequence01 to Sequence14 at 66 to 79. The names come to
    // exactly ten characters, the RAM width, so they line up without padding.
    for (int i = 1; i <= 14; ++i)
        n.fix(65 + i, QStringLiteral("Sequence%1").arg(i, 2, 10, QLatin1Char('0')));
    n.list(80, {"Serial-L", "Serial-H", "PrimCountL", "PrimCountH", "SeconCount"});
    n.series(85, QStringLiteral("Interval"), 1, 7);
    n.fix(92, "DecimCount");
    n.series(93, QStringLiteral("Addecimat"), 1, 4);
    for (int i = 1; i <= 12; ++i)
        n.fix(96 + i, QStringLiteral("RFBuffer%1").arg(i, 2, 10, QLatin1Char('0')));
    n.list(109, {"RFCount-L", "RFCount-H", "Rx2Temp", "WriteCount", "EEPROMerr", "CLKerror"});
}

void acousticRam(Namer& n) {
    // Takes 1 to 65, followed by the sequence names at 66 to 79. The map then runs on without a
    // gap to CLKerror at 114.
    n.list(1,
           {"FlagVriskL", "FlagVriskH", "FlagMeasL",  "FlagMeasH",  "FlagProto",  "FlagCLK",    "FlagEFlash",
            "FlagSerial", "NextStep",   "Test-TP11",  "Pulse_L",    "Pulse_H",    "P_Int_L",    "P_Int_H",
            "Pack_Int",   "MeasBuff1",  "MeasBuff2",  "MeasBuff3",  "Temp_L",     "Temp_H",     "Press_L",
            "Press_H",    "T_range_l",  "T_range_h",  "P_range_l",  "P_range_h",  "Last_T11_l", "Last_T11_h",
            "Last_P11_l", "Last_P11_h", "Tx_Year",    "Tx_Month",   "Tx_Day",     "Tx_Hour",    "Tx_Min",
            "MES_ADR_E",  "MES_Adr_P",  "MES_Adr_W",  "PCPorCount", "crc16-L",    "crc16-H",    "RAW_Addr1",
            "RAW_Addr2",  "RAW_Addr3",  nullptr,      "Mode",       "RunStatus",  "RAW_ADR_E",  "RAW_ADR_P",
            "RAW_ADR_W",  "MeasCountL", "MeasCountH", "SeqPtr",     "ISC_Cnt",    "INDFlag",    "PcCom",
            "POR_Cnt",    "RS_Cnt",     "WrCountMax", "TX_ID",      "Start_Year", "Start_Mont", "Start_Day",
            "Start_Hour", "Start_Min"});
    for (int i = 1; i <= 14; ++i)
        n.fix(65 + i, QStringLiteral("Sequence%1").arg(i, 2, 10, QLatin1Char('0')));
    n.list(80, {"Serial-L", "Serial-H", "PrimCnt_L", "PrimCnt_H", "SecondCnt", "R_ITCV", "R_IC0", "R_IC1",
                "R_PS-Def", "R_S_cnt", "R_N0", "R_N1", "Temp11_L", "Temp11_H", "Press11_L", "Press11_H"});
    // Two series of six, TxBuffer_1 at 96 to TxBuffer_6 at 101 and MES_1 at 102 to MES_6 at 107,
    // with the counters following at 108.
    n.series(96, QStringLiteral("TxBuffer_"), 1, 6);
    n.series(102, QStringLiteral("MES_"), 1, 6);
    n.list(108,
           {"MESCount-L", "MESCount-H", "TxCount-L", "TxCount-H", "WriteCount", "EEPROMerr", "CLKerror"});
}

// Models 25 and 31: their own map over the whole RAM.
void ctdRam(Namer& n, const TRegisterNames& idStepC) {
    // idStepC must hold at least registers 1 to 23, since the copy further down reads them by
    // index without a check.
    n.list(1, {"Flag_Serial", "Flag_Clk", "Flag_TimOut", "Flag_Proto", "CLK_error", "ADC_error",
               "Flash_error", nullptr, nullptr, nullptr, "DataIndex_1", "DataIndex_2"});
    // The field width of 3 pads the number with blanks, so register 13 gives "Data[  1]" and 292
    // gives "Data[280]", both the same length.
    for (int r = 13; r <= 292; ++r)
        n.raw(r, QStringLiteral("Data[%1]  ").arg(r - 12, 3));
    n.series(293, QStringLiteral("Flash_Adr_"), 1, 4);
    n.list(297, {"TempIn_L",  "TempIn_H",    "Temp_L",      "Temp_H",     "Cond_L",    "Cond_H",
                 "Cref_L",    "Cref_H",      "Press_L",     "Press_H",    "ITCV",      "IC_0",
                 "IC_1",      "PSdef",       "Scnt",        "N_0",        "N_1",       "MeasCnt_0",
                 "MeasCnt_1", "BurstNext",   "Primary_0",   "Primary_1",  "Secondary", "Flag_EFlash",
                 "Flag_ADC",  "Flag_Meas_L", "Flag_Meas_H", "Flag_Moorli"});
    // From 325 on the RAM mirrors ID registers, named as the ID memory names them.
    n.setWidth(kIdWidth);
    // The mirror has a constant distance: ID register r lies at RAM register 324 + r. These names
    // come from the ID table already padded, so raw copies them as they are.
    for (int r = 1; r <= 23; ++r)
        n.raw(324 + r, idStepC[static_cast<std::size_t>(r)]);
    // Continues the mirror with ID register 24 at 348, but from a list of its own, because some
    // names differ from those of the ID table. The 42 entries end at 389.
    n.list(348, {"S_Year",    "S_Month",   "S_Day",     "S_Hour",    "S_Minute",  "S_second",  "CRC_L",
                 "CRC_H",     nullptr,     "Channel",   "PAN_L",     "PAN_H",     "Node_L",    "Node_H",
                 nullptr,     "PC_PORCNT", "ABAR_L",    "ABAR_H",    "PCB_Pos",   "NSNR_L",    "NSNR_H",
                 "PSSM",      "MODE",      "RUN_STAT",  "ExF_ADR_0", "ExF_ADR_1", "ExF_ADR_2", "ExF_ADR_3",
                 "MeasCnt_0", "MeasCnt_1", "MeasCnt_2", "FLAG",      "TRIM",      "PR_CNT",    "RM_CNT",
                 "Seq_Point", "Sal_HL",    "S_Year",    "S_Month",   "S_Day",     "S_Hour",    "S_Minute"});
    for (int k = 1; k <= 7; ++k) {
        const QString d = QString::number(k);
        // First register of definition k, 390 for k = 1. That is 324 + 66, the mirror of the first
        // definition in the ID memory; the ISP names at 439 and DAC1_L at 453 keep the same
        // distance.
        int r = 383 + 7 * k;
        for (const char* s : {"_ITCV", "_ICO", "_IC1", "_PSdef", "_Scnt", "_N0", "_N1"})
            n.fix(r++, d + s);
    }
    n.series(439, QString(), 1, 14, QStringLiteral("_ISP"));
    n.list(453, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H"});
    n.setWidth(kRamWidth);
}

// Writes a common map first and then the differences of single models and firmware over it, so
// moving a block changes the names. Registers 1 to 127, 128 to 238 and from 239 on match the bank
// headings of the .MRT listing.
void bankedRam(Namer& n, int model, uint8_t firmware) {
    const bool moorlin = LoggerMoorlinLayout[model];
    const bool geA = FirmwareAtLeast(firmware, LoggerFirmwareMinA[model]);
    const bool geCrc = FirmwareAtLeast(firmware, LoggerCrc16MinFirmware[model]);
    const bool tilt3D = isOneOf(model, {17, 18, 19, 20});
    // B1
    n.list(1, {"TMRO",   "PCL",    "STATUS", "FSR",    "PORTA",   "PORTB",  "PORTC",   "------",
               "------", "PCLATH", "INTCON", "PIR1",   "PIR2",    "TMR1L",  "TMR1H",   "T1CON",
               "TMR2",   "T2CON",  "SSPBUF", "SSPCON", "CCPR1L",  "CCPR1H", "CCP1CON", "RCSTA",
               "TXREG",  "RCREG",  "CCPR2L", "CCPR2H", "CCP2CON", "ADRESH", "ADCON0",  "FLAGX"});
    // B2
    if (geA)
        n.list(33, {"M0", "M1", "Scnt"});
    else
        n.list(33, {"MCNT0", "MCNT1", "MCNTM"});
    n.fix(36, "MCNTS");
    if (moorlin)
        n.list(37, {"NCNT0", "NCNT1"});
    else
        n.list(37, {"S3", "ROUNDT"});
    n.fix(39, "R_ITCV");
    if (geA)
        n.list(40, {"R_M0", "R_M1", "R_Scnt"});
    else
        n.list(40, {"R_MCNT0", "R_MCNT1", "R_MCNTM"});
    // Ends the common part of this area at 50. The list also names ITCV at 46 and SA_CNT at 47,
    // which models 7, 9, 10, 13 and 21 replace further down under their own conditions.
    n.list(43, {"R_MCNTS", "R_NCNT0", "R_NCNT1", "ITCV", "SA_CNT", "ADR_E", "ADR_P", "ADR_W"});
    // B3
    if (moorlin) {
        // Registers 51 to 60 carry the same names as in moorlinSteps, including the changes for
        // models 1, 30 and 35 just below.
        n.list(51, {"MES_DEF", "ADR_INC", "FLAG", "R_SAC", "GM_MN", "TRIM", "PR_CNT", "RM_CNT", "MC_CNT",
                    "L_ROM"});
        if (isOneOf(model, {1, 30, 35})) {
            n.nu(51, 51);
            n.nu(55, 55);
            n.list(59, {"E2PSCNT", "E2PTCNT"});
        }
    } else {
        n.list(51, {"NCNT0", "NCNT1", "ISP", "ISC_CNT", "FLAG", "TRIM", "PR_CNT", "RM_CNT", "R_SAC"});
        // The other list is one entry shorter and ends at 59. Register 60 is blank here until a
        // model's own step names it.
        n.blank(60, kRamWidth);
    }
    // B4
    n.list(61, {"RTCNT_L",   moorlin ? "DATAEND" : "TDCOUNT",
                "MDI_ADR",   "TX",
                "RX",        "I2PAGE",
                "I2RWADR",   "COUNT",
                "TRDATA",    "GPDATA",
                "RTCNT_H",   "D_IT1",
                "R1",        "R2",
                "DAC_L",     "DAC_H",
                "E2P_NR",    "E2P_R_ADR",
                "E2P_W_ADR", "TEMP1_L",
                "TEMP1_H"});
    // B5
    if (isOneOf(model, {6, 10}))
        n.list(82, {"SALT1_L", "SALT1_H", "PRES1_L", "PRES1_H", "SALT0_L", "SALT0_H"});
    else
        n.list(82, {"TEMP2_L", "TEMP2_H", "PRES1_L", "PRES1_H", "PRES2_L", "PRES2_H"});
    // B6
    n.list(88, {"B0SA", "B1SA", "NUMBER", "TDATA", "S1",      "S2",      "T",       "MT",     "TX1", "TX2",
                "TX3",  "RX1",  "RX2",    "RX3",   "E2PSCNT", "E2PTCNT", "E2PRCNT", "ADTCNT", "DAY", "MONTH",
                "YEAR", "SEC",  "MIN",    "HOUR",  "WDAY",    "TXC1",    "TXC2",    "RXC1",   "TEST"});
    // B7
    if (moorlin) {
        n.list(117, {"S3", "ROUNDT", "TDCOUNT", "LASTROM", "TEST1", "E2PNR"});
    } else {
        // Names 117 and 118; 119 and 120 depend on the model, and 121 and 122 get dashes that
        // later blocks may replace.
        n.list(117, {"RTCNT", "RXCOUNT"});
        if (model == 5)
            n.list(119, {"LASTROM", "TEST1"});
        else
            n.list(119, {"-------", "-------"});
        n.list(121, {"-------", "-------"});
    }
    // B8
    if (geCrc) {
        // With the 16-bit checksum the CRC takes two registers, CRC_H at 121 and CRC_L at 126.
        // This replaces the names that 121 and 122 have just been given and leaves 124 blank.
        n.list(121, {"CRC_H", "CRCBUF", "PCount"});
        n.blank(124, kRamWidth);
        n.list(125, {"LAdr_W", "CRC_L", "LCount"});
    } else {
        // One CRC register at 126. This list starts at 123, so the names from the block above
        // remain at 121 and 122.
        n.list(123, {"PCount", "LAdr_P", "LAdr_W", "CRC", "LCount"});
    }
    // B9
    if (isOneOf(model, {1, 30, 35})) {
        // Exchanges the counter names for these models: RTCNT_H moves from 71 to 62, over DATAEND
        // or TDCOUNT, and 71 becomes RTCNT.
        n.fix(62, "RTCNT_H");
        n.fix(71, "RTCNT");
        // Covers 100 to 103, where the common list has RX2, RX3, E2PSCNT and E2PTCNT; the last two
        // are named at 59 and 60 for these models.
        n.list(100, {"Ti1_L", "Ti1_H", "Ti2_L", "Ti2_H"});
        n.nu(112, 112);
    }
    // B10
    if (model == 7) {
        // From here on model 7 replaces names in several stretches. This one covers 32 to 38 and
        // leaves R_ITCV at 39 in place.
        n.list(32, {"FLGX/TEST1", "ITCV", "MCNTH", "MCNTG", "MCNTM", "MCNTS", "RGPSCNT"});
        n.list(40, {"R_MCNTH", "R_MCNTG"});
        n.list(46, {"S3/SDHRT", "RoundT"});
        n.list(59, {"FLAG2", "HDNSREF"});
        // One run from 84 to 122 over the common names. Where two names share a register they are
        // joined with a slash, and the longest are ten characters.
        n.list(84, {"B0SA/S1PCN", "B1SA/B2SA", "NUMBER",  "TDATA",  "S1",        "S2",         "T/LCBASE",
                    "MT",         "TX1",       "TX2",     "TX3",    "RX1",       "RX2",        "RX3",
                    "E2PSCNT",    "E2PTCNT",   "E2PRCNT", "ADTCNT", "DAY/LCADD", "MON/SPORNR", "YEAR/SPOK",
                    "SEC",        "MIN",       "HOUR",    "SPCNT",  "TXC1",      "TXC2",       "RXC1",
                    "TEST",       "RC_CNT",    "RXCOUNT", "GPSC1",  "GPSC2",     "GPSC3",      "GPSC4",
                    "GPSCNT",     "GPSFLAG",   "COMP_H",  "COMP_L"});
        n.fix(126, "CRC/FLAG3");
    }
    // B11
    if (model == 9) {
        n.fix(47, "LC_CNT");
        n.list(59, {"PLR_H", "PLR_L"});
        // Eight names from 82 to 89, which cover B0SA and B1SA at 88 and 89. The next line names
        // those two again at 120 and 121.
        n.list(82, {"PRES1_L", "PRES1_H", "LCAdr_E", "LCAdr_P", "LCAdr_W", "TDCnt_1", "TDCnt_2", "TDCnt_3"});
        n.list(119, {"LC", "B0SA", "B1SA", nullptr});
    }
    // B12
    if (isOneOf(model, {11, 14}))
        n.list(80, {"TEMP_L", "TEMP_H", "PRESS_L", "PRESS_H", "PITCH_L", "PITCH_H", "ROLL_L", "ROLL_H"});
    // B13
    if (model == 10) {
        n.fix(47, "LC_CNT");
        n.list(59, {"PLR_H", "PLR_L"});
        // Runs from 116 to 122 and so replaces TEST as well as the names and dashes of the earlier
        // blocks.
        n.list(116, {"LC", "LCAdr_E", "LCAdr_P", "LCAdr_W", "TDCnt_1", "TDCnt_2", "TDCnt_3"});
        n.list(107, {"Mon/RXCNT", "Year/RTCnt"});
    }
    // B14
    if (isOneOf(model, {12, 17, 18, 19, 20})) {
        n.list(59, {"DEG_REF", "DEG_CNT"});
        if (tilt3D)
            n.list(119, {"TiltZ_L", "TiltZ_H", "TEST1"});
    }
    // B15
    const bool sonic = model == 21 || (model == 13 && firmware < 8);
    // Firmware 8 of model 13 shares most names with the other map and differs at 59, 60, 100, 101,
    // 112 and 119.
    const bool sonic8 = model == 13 && firmware == 8;
    if (sonic || sonic8) {
        n.fix(32, "FLX/SR_MS");
        n.fix(47, "EAR_W");
        if (sonic)
            n.list(59, {"SONIC_L", "SONIC_H"});
        else
            n.list(59, {"LL_CNT", "LevRef"});
        n.list(80, {"TEMP_L", "TEMP_H", "PRESS_L", "PRESS_H", "SR_LC", "SRadr_E", "SRadr_P", "SRadr_A"});
        if (sonic) {
            n.fix(112, "WD/SR_GLC");
        } else {
            n.list(100, {"DSP_LC", "DSP_LR"});
            n.fix(112, "WDAY");
        }
        // Seven names from 116 to 122. The fourth entry is register 119, the one that depends on
        // the firmware.
        n.list(116, {"RTCNT", "RXCOUNT", "DSPCNR", sonic ? "DSPINR" : "L_CNT", "DSPVNR", "TEST", "TEST1"});
    }
    // B16
    if (tilt3D) {
        n.list(80, {"TEMP_L", "TEMP_H", "PRESS_L", "PRESS_H", "TiltX_L", "TiltX_H", "TiltY_L", "TiltY_H"});
        // Registers 106 to 112 serve two purposes, so the second part of a name is the one the
        // common list gave the register.
        n.list(106, {"U_L/DAY", "U_H/MONTH", "V_L/YEAR", "V_H/SEC", "W_L/MIN", "W_H/HOUR", "ADS_R/WDAY"});
        n.fix(116, "ADS_W/TEST");
        n.list(119, {"TiltZ_L", "TiltZ_H"});
        // Model 17 shares the map of its group but has X, Y and Z names of its own. They must
        // follow the group's list, which has just written 106 to 111.
        if (model == 17) {
            n.list(100, {"Z2", "Z3"});
            n.list(106, {"X1 /DAY", "X2 /MONTH", "X3 /YEAR", "Y1 /SEC", "Y2 /MIN", "Y3 /HOUR"});
        }
    }
    // B17
    if (model == 22) {
        n.list(59, {"mxCnt", "MxAdr", "RTCNT_L"});
        n.fix(71, "RTCNT_H");
        n.list(75, {"EMxAdr", "EMxCnt"});
        n.list(80, {"M1_L", "M1_H", "M2_L", "M2_H", "M3_L", "M3_H", "M4_L", "M4_H"});
        n.list(100, {"RE_Cnt", "R2_Cnt"});
        n.fix(119, "ARCNT");
        n.fix(124, "D_CNT");
    }
    // B18
    if (isOneOf(model, {24, 27})) {
        // The ID names also give RFD_REF to model 26, but its RAM map is built by heartRateRam and
        // does not pass here.
        n.fix(60, "RFD_REF");
        n.fix(76, "RFD_CNT");
    }
    // B19
    n.list(128,
           {"OPTION_REG", "PLC",     "STATUS",  "FSR",    "TRISA",  "TRISB",   "TRISC",   "------",  "------",
            "PCLATH",     "INTCON",  "PIE1",    "PIE2",   "PCON",   "-----",   "-----",   "SSPCON2", "PR2",
            "SSPADD",     "SSPSTAT", "------",  "------", "------", "TXSTA",   "SPBRG",   "-----",   "REFCON",
            "LVDCON",     "-----",   "ADRESL",  "ADCON1", "S_ITC",  "S_CNTH0", "S_CNTH1", "S_CNTM",  "S_CNTS",
            "1_ITC",      "1_CNTH0", "1_CNTH1", "1_CNTM", "1_CNTS", "1_NCNT0", "1_NCNT1"});
    // B20
    if (moorlin) {
        // Puts the second definition at 172 to 178 with a blank register on either side, then four
        // DAC names; the rest up to 238 gets dashes.
        n.blank(171, kRamWidth);
        n.list(172, {"2_ITC", "2_CNTH0", "2_CNTH1", "2_CNTM", "2_CNTS", "2_NCNT0", "2_NCNT1"});
        n.blank(179, kRamWidth);
        n.list(180, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H"});
        for (int r = 184; r <= 238; ++r)
            n.fix(r, "--------");
    } else {
        // The first definition already stands at 164 to 170 in the list above, so this starts with
        // k = 2 at 171. The seventh begins at 206 and ends at 212, right before the _SP names.
        for (int k = 2; k <= 7; ++k) {
            const QString d = QString::number(k);
            int r = 171 + 7 * (k - 2);
            for (const char* s : {"_ITC", "_CNTH0", "_CNTH1", "_CNTM", "_CNTS", "_NCNT0", "_NCNT1"})
                n.fix(r++, d + s);
        }
        n.series(213, QString(), 1, 14, QStringLiteral("_SP"));
        n.list(227, {"DAC1_L", "DAC1_H", "DAC2_L", "DAC2_H"});
        for (int r = 231; r <= 238; ++r)
            n.fix(r, "--------");
        if (model == 7) {
            // Replaces the first two counter registers of a definition, 165 and 166 for k = 1 and
            // 207 and 208 for k = 7.
            for (int k = 1; k <= 7; ++k) {
                n.fix(158 + 7 * k, QString::number(k) + "_CNTH");
                n.fix(159 + 7 * k, QString::number(k) + "_CNTG");
            }
            n.list(231, {"GPSMC_L", "GPSMC_H", "GOODC_L", "GOODC_H", "IXC_H", "IXC_M", "IXC_N0", "IXC_N1"});
        }
    }
    // B21
    n.list(239, {"TMRO", "PLC", "STATUS", "FSR", "------", "PORTB", "------", "------", "------", "PCLATH",
                 "INTCON"});
    for (int r = 250; r <= 269; ++r)
        n.fix(r, "------");
    // B22
    const int pairs = moorlin ? 32 : 16;
    // A pair takes two registers, low part first: MT1_L is at 268 + 2 = 270 and MT1_H at 271.
    // Sixteen pairs end at 301, thirty-two at 333.
    for (int i = 1; i <= pairs; ++i) {
        n.fix(268 + 2 * i, QStringLiteral("MT%1_L").arg(i));
        n.fix(269 + 2 * i, QStringLiteral("MT%1_H").arg(i));
    }
    // First register behind the pairs: 302 with sixteen and 334 with thirty-two. The ten names
    // placed here end at 311 or 343.
    const int afterMt = 270 + 2 * pairs;
    n.list(afterMt, {"ADCTEL", "ADCTEH", "E2PESL", "E2PESH", "E2PETL", "E2PETH", "E2PEAL", "E2PEAH", "E2PERL",
                     "E2PERH"});
    if (!moorlin)
        for (int i = 1; i <= 16; ++i) {
            // With sixteen MT pairs there is room for sixteen MP pairs from 312 to 343. Both
            // layouts therefore end at 343, and the dashes from 344 fit either one.
            n.fix(310 + 2 * i, QStringLiteral("MP%1_L").arg(i));
            n.fix(311 + 2 * i, QStringLiteral("MP%1_H").arg(i));
        }
    // B23
    for (int r = 344; r <= 349; ++r)
        n.fix(r, "-------");
    // B24
    if (model == 7) {
        // Goes over the sixteen MT pairs at 270 to 301 and must come after the loop that wrote
        // them. The ten registers between this list and the next keep their common names.
        n.list(270, {"T1_L /HG1_1", "T1_H /HG1_2", "T2_L /HG1_3", "T2_H /HG1_4", "T3_L /HG2_1", "T3_H /HG2_2",
                     "T4_L /HG2_3", "T4_H /HG2_4", "T5_L /HG3_1", "T5_H /HG3_2", "T6_L /HG3_3", "T6_H /HG3_4",
                     "T7_L /LG1_1", "T7_H /LG1_2", "T8_L /LG1_3", "T8_H /LG1_4", "T9_L /LG2_1", "T9_H /LG2_2",
                     "T10_L/LG2_3", "T10_H/LG2_4", "T11_L/LG3_1", "T11_H/LG3_2", "T12_L/LG3_3", "T12_H/LG3_4",
                     "T13_L/PSPOK", "T13_H/CX",    "T14_L/EQC1",  "T14_H/EQC2",  "T15_L/ECC3",  "T15_H/EQC4",
                     "T16_L/EQC5",  "T16_H/EQC6"});
        n.list(312, {"MP1_L/GC1_1", "MP2_H/GC1_2", "MP2_L/GC1_3", "MP2_H/GC1_4", "MP3_L/GC2_1", "MP3_H/GC2_2",
                     "MP4_L/GC2_3", "MP4_H/GC2_4", "MP5_L/GCCPR", "MP5_H/TWX", "MP6_L/LGC_L", "MP6_H/LGC_H",
                     "MP7_L/TDC_1", "MP7_H/TDC_2", "MP8_H/TDC_3"});
    }
}

uint8_t currentFirmware() {
    return CurrentLogger->Firmware;
}

// The Build functions call this before they read model, firmware or serial number through the
// pointer, so a missing recorder gives an AppError instead of a null access.
void requireCurrentLogger() {
    if (!CurrentLogger)
        throw AppError(QStringLiteral("No current recorder for the register names"));
}

} // namespace

// ------------------------------------------------------------------ generators

void AddConstRegNamesSized(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst,
                           int LastConst, int LastByte) {
    Namer n(Names, 0);
    // FirstReg belongs to FirstConst, byte 0; FirstConst changes the numbering and not the
    // position. Pcor from 455 with constants 0 to 1 and LastByte 7 gives Pcor_C0_0 at 455,
    // Pcor_C1_0 at 463 and Pcor_C1_7 at 470.
    int reg = FirstReg;
    for (int i = FirstConst; i <= LastConst; ++i)
        for (int j = 0; j <= LastByte; ++j)
            n.raw(reg++, QStringLiteral("%1_C%2_%3").arg(Prefix).arg(i).arg(j));
}

// Fixes the size at ten bytes per constant, since LastByte is the last index and not a count.
void AddConstRegNamesRange(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst,
                           int LastConst) {
    AddConstRegNamesSized(Names, Prefix, FirstReg, FirstConst, LastConst, 9);
}

// Runs up to constant 5, so FirstConst = 0 fills sixty registers. A FirstConst above 5 writes
// nothing.
void AddConstRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg, int FirstConst) {
    AddConstRegNamesRange(Names, Prefix, FirstReg, FirstConst, 5);
}

// The numbers start at 0: Latitude_ with a count of 4 from 187 gives Latitude_0 to Latitude_3 at
// 187 to 190.
void AddNumberedRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg, int Count) {
    Namer n(Names, 0);
    for (int i = 0; i < Count; ++i)
        n.raw(FirstReg + i, Prefix + QString::number(i));
}

// Takes four registers, minimum before maximum and low byte before high: P_b from 529 gives
// P_b_min_L at 529 and P_b_max_H at 532.
void AddRangeRegNames(TRegisterNames& Names, const QString& Prefix, int FirstReg) {
    Namer n(Names, 0);
    int reg = FirstReg;
    for (const char* s : {"_min_L", "_min_H", "_max_L", "_max_H"})
        n.raw(reg++, Prefix + QLatin1String(s));
}

// ------------------------------------------------------------------ builders

TRegisterNameFlags RegisterNameFlagsFor(TLoggerType model, uint8_t firmware, uint32_t serialNumber) {
    TRegisterNameFlags f;
    // A flag stays at its default unless the model it belongs to sets it. BuildIdRegisterNames
    // replaces this one with the value found at connect.
    f.Type0BurstFirmware = model == MoorlinMiniNr && firmware >= 22;
    if (model == KvoMagneticNr) {
        // Firmware 4 is split by serial number: 534 has neither correction, 535 has the first
        // without the second, and from firmware 5 on both are set whatever the serial number.
        f.MagBinTempCorrection = firmware >= 5 || (firmware == 4 && serialNumber >= 535);
        f.AccBinTempCorrection = firmware >= 5;
    }
    return f;
}

// Works from its arguments and the model tables without touching the global table, so ctdRam can
// call it for its mirrored names. The model number is used as an index without a check.
TRegisterNames MakeIdRegisterNames(TLoggerType model, uint8_t firmware, const TRegisterNameFlags& flags) {
    const int m = static_cast<int>(model);
    const TRec& rec = LoggerTypeTable[m];
    // One entry more than there are registers, so that a register number is its own index.
    // Registers that no step names stay as empty strings.
    TRegisterNames names(static_cast<std::size_t>(rec.RidLength) + 1);
    Namer n(names, kIdWidth);

    // C: registers 1-29 of every model
    n.list(1, {"SubTYPE", "PTN",      "PSN",      "ITEM_0",   "ITEM_1",   "P_DATE_D", "P_DATE_M", "P_DATE_Y",
               "SW_VER",  "PCB_Arc",  "EEP_TYPE", "C_DATE_D", "C_DATE_M", "C_DATE_Y", "C_NUM",    "BP_pr_L",
               "BP_pr_H", "I_DATE_D", "I_DATE_M", "I_DATE_Y", "I_Time_s", "I_Time_m", "I_Time_h"});
    n.nu(24, 29);

    // One of the two layouts is written first, and the three steps after it are laid over it.
    // Their order is fixed, since the later ones replace names of the earlier ones.
    if (LoggerMoorlinLayout[m])
        moorlinSteps(n, m, flags);
    else
        kvoSteps(n, m, firmware);
    calibrationSteps(n, m, firmware);
    conductivitySteps(n, names, m);
    furtherSteps(n, names, m, firmware, flags);
    return names;
}

// Chooses one of four separate maps; unlike the ID names, they are not laid over each other.
TRegisterNames MakeRamRegisterNames(TLoggerType model, uint8_t firmware) {
    const int m = static_cast<int>(model);
    const TRec& rec = LoggerTypeTable[m];
    TRegisterNames names(static_cast<std::size_t>(rec.RamLength) + 1);
    Namer n(names, kRamWidth);
    if (isOneOf(m, {23, 26, 29}))
        heartRateRam(n);
    else if (isOneOf(m, {33, 34}))
        acousticRam(n);
    else if (isOneOf(m, {25, 31}))
        ctdRam(n, MakeIdRegisterNames(model, firmware, {}));
    else
        bankedRam(n, m, firmware);
    return names;
}

TRegisterNames BuildIdRegisterNames() {
    requireCurrentLogger();
    const TLoggerType model = CurrentLogger->GetLoggerType();
    // The serial number matters for one model here, where it decides on firmware 4.
    TRegisterNameFlags flags = RegisterNameFlagsFor(model, currentFirmware(), CurrentLogger->SerialNumber);
    // The connect sequence decides the burst firmware from the version it read.
    flags.Type0BurstFirmware = model == MoorlinMiniNr && CurrentRecorder().Type0BurstFirmware;
    // Assigned after the table is complete, so an exception while building leaves the earlier one
    // in place.
    RegisterNames = MakeIdRegisterNames(model, currentFirmware(), flags);
    return RegisterNames;
}

TRegisterNames BuildRamRegisterNames() {
    requireCurrentLogger();
    RegisterNames = MakeRamRegisterNames(CurrentLogger->GetLoggerType(), currentFirmware());
    return RegisterNames;
}

// Empties the table to size 0, so a reader of the global has to check its size before using an
// index.
void ClearRegisterNames() {
    RegisterNames.clear();
}

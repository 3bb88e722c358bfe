/*
 * Checks the tables that give each register of a logger's ID memory and RAM a name, chosen by
 * model, firmware and a few flags. MakeIdRegisterNames and MakeRamRegisterNames work from their
 * arguments, while BuildIdRegisterNames and BuildRamRegisterNames take the current logger and also
 * store the result in the program-wide RegisterNames. A table is indexed by register number, so
 * entry 0 is unused and the size is the memory length plus one. The tests sample registers mainly
 * at the edges of blocks, where a shift by one shows at once. Names are usually compared without
 * their padding; the padded widths have checks of their own.
 */
#include "recorder/RegisterNames.h"

#include "core/CurrentLogger.h"
#include "core/LoggerType.h"
#include "recorder/MemoryImages.h"
#include "platform/AppError.h"
#include "recorder/Recorder.h"

#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The cast lets the tests loop over plain model numbers. It makes no range check, so callers pass
// numbers that exist.
TLoggerType M(int model) {
    return static_cast<TLoggerType>(model);
}

TRegisterNames idNames(int model, int firmware, TRegisterNameFlags flags = {}) {
    return MakeIdRegisterNames(M(model), static_cast<uint8_t>(firmware), flags);
}
TRegisterNames ramNames(int model, int firmware) {
    return MakeRamRegisterNames(M(model), static_cast<uint8_t>(firmware));
}

// The name without its trailing blanks.
std::string at(const TRegisterNames& names, int reg) {
    // A register outside the table gives a text that matches no expected name, so the test fails
    // with a readable message instead of reading out of bounds.
    if (reg < 0 || static_cast<std::size_t>(reg) >= names.size())
        return "<beyond table>";
    QString s = names[static_cast<std::size_t>(reg)];
    // Only trailing blanks go; blanks inside a name stay. A name made of nothing but blanks
    // becomes empty, so an expected "" fits both an empty and a blank entry, and exact() is needed
    // to tell them apart.
    while (s.endsWith(u' '))
        s.chop(1);
    return s.toStdString();
}
// Keeps the padding, for checks where the width matters. The register must exist in the table.
std::string exact(const TRegisterNames& names, int reg) {
    return names.at(static_cast<std::size_t>(reg)).toStdString();
}

struct Expect {
    int reg;
    const char* name; // without trailing blanks; "" = empty
};

void expectNames(const TRegisterNames& names, std::initializer_list<Expect> expected,
                 const std::string& what) {
    // A mismatch does not end the loop, so one run reports every wrong register of the list, each
    // with its model and number.
    for (const Expect& e : expected)
        EXPECT_EQ(at(names, e.reg), e.name) << what << ", register " << e.reg;
}

void expectRange(const TRegisterNames& names, int first, int last, const char* name,
                 const std::string& what) {
    // Both ends are included, so 24 to 29 checks six registers.
    for (int r = first; r <= last; ++r)
        EXPECT_EQ(at(names, r), name) << what << ", register " << r;
}

} // namespace

// --- ID memory ------------------------------------------------------------------------------

TEST(RegisterNamesId, Model2MapWithoutNewerFirmwareEncodings) {
    // Model 2: thresholds A, B and W are all "never", pressure, TCalReg 140, PCalReg 200, TiCalReg 260.
    const auto n = idNames(2, 16);
    ASSERT_EQ(n.size(), 320u);
    // Entry 0 belongs to no register. It has to be empty, not a padded blank.
    EXPECT_EQ(exact(n, 0), "");
    expectRange(n, 24, 29, "NU", "model 2");
    // The numbers follow from the block sizes. A schedule step takes 7 registers, so step 7 starts
    // at 66 + 6 x 7 = 108. Six constants of 10 bytes fill 140 to 199. The PTR block has 10
    // reference bytes from 260 and then constants 1 to 5, ending at 269 + 50 = 319, the last
    // register.
    expectNames(
        n,
        {{1, "SubTYPE"},     {23, "I_Time_h"},   {30, "CRC_L"},      {33, "F_PORA_E"},   {40, "ABAR_L"},
         {47, "RUN_STAT"},   {51, "NCNTO"},      {60, "NU"},         {61, "S_ITC"},      {62, "S_CNTH0"},
         {63, "S_CNTH1"},    {64, "S_CNTM"},     {65, "S_CNTS"},     {66, "1_ITCV"},     {67, "1_CNTH0"},
         {72, "1_NCNT1"},    {108, "7_ITCV"},    {111, "7_CNTM"},    {114, "7_NCNT1"},   {115, "1_ISP"},
         {128, "14_ISP"},    {139, "PSensType"}, {140, "TEMP_C0_0"}, {199, "TEMP_C5_9"}, {200, "Pres_C0_0"},
         {259, "Pres_C5_9"}, {260, "PTR_REF_0"}, {269, "PTR_REF_9"}, {270, "PTR_C1_0"},  {319, "PTR_C5_9"}},
        "model 2");
}

TEST(RegisterNamesId, FirmwareThresholdsPickTheScheduleNames) {
    struct Case {
        int model, firmware;
        // An initializer_list does not own its elements. They live as long as the cases array, so
        // a Case must not be kept beyond this test.
        std::initializer_list<Expect> names;
    };
    // Model 4 is checked on both sides of its two thresholds, since a threshold already applies at
    // its own number. Firmware 10 has S_CNTH0 at 62 and firmware 11 has S_M0; firmware 16 still
    // has S_M0, and at 17 the schedule begins with S_Year at 61. The names of the single steps,
    // such as 1_M0 at 67, do not change at 17.
    const Case cases[] = {
        // Model 4: A = 11, B = 17.
        {4,
         10,
         {{24, "NU"}, {61, "S_ITC"}, {62, "S_CNTH0"}, {64, "S_CNTM"}, {67, "1_CNTH0"}, {70, "1_CNTS"}}},
        {4,
         11,
         {{24, "NU"},
          {61, "S_ITC"},
          {62, "S_M0"},
          {63, "S_M1"},
          {64, "S_Scnt"},
          {67, "1_M0"},
          {69, "1_Scnt"},
          {70, "1_CNTS"},
          {72, "1_NCNT1"}}},
        {4, 16, {{62, "S_M0"}, {109, "7_M0"}}},
        {4, 17, {{24, "S_Year"}, {29, "S_second"}, {61, "S_Year"}, {65, "S_Minute"}, {67, "1_M0"}}},
        // Models 23, 26, 29: all thresholds 1; heart-rate blocks.
        {23,
         1,
         {{54, "FLAG2"},
          {66, "1_ITCV"},
          {67, "1_ICO"},
          {68, "1_IC1"},
          {69, "1_PSdef"},
          {70, "1_Scnt"},
          {71, "1_N0"},
          {72, "1_N1"},
          {108, "7_ITCV"},
          {114, "7_N1"},
          {129, "NU"},
          {135, "NU"},
          {136, "MAXTB_L"},
          {200, "NU"},
          {201, "Fs_l"},
          {213, "LP-FIR_C1"},
          {229, "HP-IIRB_h"},
          {230, ""},
          {231, ""}}},
        {29, 1, {{60, "NU"}, {67, "1_ICO"}, {113, "7_N0"}}},
        {26, 1, {{60, "RFD_REF"}, {205, "Period_1"}}},
    };
    for (const Case& c : cases)
        expectNames(idNames(c.model, c.firmware), c.names,
                    "model " + std::to_string(c.model) + " fw " + std::to_string(c.firmware));
}

TEST(RegisterNamesId, ModelBlocksByFirmwareAndFlags) {
    // Model 1 with firmware 1: Ti constants at 270-329, nothing after.
    const auto m1 = idNames(1, 1);
    expectNames(m1, {{210, "PTR_REF_0"}, {270, "Ti_C0_0"}, {329, "Ti_C5_9"}, {330, ""}, {475, ""}},
                "model 1 fw 1");
    // Model 1 with firmware 2: the Ti block moves to 190 and the Paine layout covers the rest.
    const auto m1b = idNames(1, 2);
    // Constants do not all have the same length. Paine has nine of 10 bytes, from 250 to 339,
    // while Pcor has 8 bytes per constant, so C0_7 at 462 is followed directly by C1_0 at 463.
    expectNames(m1b,
                {{90, "Ttic_C0_0"},
                 {139, "Ttic_C4_9"},
                 {140, "TEMP_C5_0"},
                 {150, "Ptic_C0_0"},
                 {190, "Ptic_C4_0"},
                 {200, "Ti_C1_0"},
                 {210, "Ti_C0_0"},
                 {249, "Ti_C3_9"},
                 {250, "Paine_C0_0"},
                 {339, "Paine_C8_9"},
                 {340, "T2ohm_C0_0"},
                 {380, "P2V_C0_0"},
                 {400, "T_C0_0"},
                 {440, "MinTiCorL"},
                 {455, "Pcor_C0_0"},
                 {462, "Pcor_C0_7"},
                 {463, "Pcor_C1_0"},
                 {471, "PBin_Z_L"},
                 {475, "PaineSN_2"}},
                "model 1 fw 2");

    // Model 13: X9 below firmware 8, its second form at 8, nothing from 320 on at 9.
    const auto s7 = idNames(13, 7);
    // Register 332 holds the first of 500 values and 332 + 499 = 831 the last. At firmware 8 the
    // values start eight registers later, at 340, so 492 of them fit before the same end.
    expectNames(s7, {{320, "Adr_E"}, {331, "MeasStat"}, {332, "1_Var"}, {831, "500_Var"}}, "model 13 fw 7");
    EXPECT_EQ(exact(s7, 332), "1_Var    ");
    const auto s8 = idNames(13, 8);
    expectNames(
        s8, {{326, "Log Code"}, {327, "NU"}, {330, "DSPVNR"}, {339, "NU"}, {340, "1_Var"}, {831, "492_Var"}},
        "model 13 fw 8");
    const auto s9 = idNames(13, 9);
    // The registers still exist at firmware 9 and merely have no name; a shorter table would give
    // the marker text of at() instead.
    expectRange(s9, 320, 831, "", "model 13 fw 9");

    // Model 19: bin-temperature blocks by flag; 516-575 always NU (that fill runs last).
    const auto plain = idNames(19, 5);
    expectNames(
        plain,
        {{354, "MinWB_L"}, {355, "MinWB_H"}, {356, "MVec_L"}, {357, "MVec_H"}, {576, "NU"}, {831, "NU"}},
        "model 19 without flags");
    expectRange(plain, 516, 575, "NU", "model 19 without flags");
    // The three flags are, in order, the burst firmware, the magnetic and the acceleration
    // bin-temperature correction.
    const auto both = idNames(19, 5, {false, true, true});
    // UTR to WTR take three blocks of 50 registers, 360 to 509. The XTR block is laid out from
    // 540, but the NU fill up to 575 covers its first 36 names, so the first one still seen is
    // C4_6 at 576. ZTR ends at 540 + 149 = 689.
    expectNames(both,
                {{356, ""},
                 {360, "UTR_C1_0"},
                 {509, "WTR_C5_9"},
                 {515, "MagTr_H"},
                 {537, "NU"},
                 {575, "NU"},
                 {576, "XTR_C4_6"},
                 {689, "ZTR_C5_9"},
                 {690, "NU"},
                 {831, "NU"}},
                "model 19 with both flags");
    // With the flags set, this register holds seven blanks rather than an empty string, a
    // difference that at() hides.
    EXPECT_EQ(exact(both, 356), std::string(7, ' '));
    // With the acceleration flag off, register 576 is NU instead of XTR_C4_6, so the two blocks
    // are switched separately.
    const auto magOnly = idNames(19, 4, {false, true, false});
    expectNames(magOnly, {{360, "UTR_C1_0"}, {515, "MagTr_H"}, {516, "NU"}, {576, "NU"}},
                "model 19 magnetic only");
    // Model 20 has these blocks with the default flags, and no NU fill covers them: XTR starts
    // visibly at 540.
    expectNames(idNames(20, 1),
                {{516, "MAXPTC_L"}, {537, "OrsoTr_L"}, {538, "OrsoTr_H"}, {540, "XTR_C1_0"}, {1022, "NU"}},
                "model 20");

    // Model 0: the burst firmware renames 84-87.
    expectNames(idNames(0, 22, {true, false, false}), {{84, "TBmin_L"}, {87, "TBmax_H"}, {88, "CRC_L"}},
                "model 0 burst");
    // Without the burst flag the same registers have other names: 84 is NU and 87 is MinTb_L
    // instead of TBmax_H.
    expectNames(idNames(0, 22), {{84, "NU"}, {85, "MaxTb_L"}, {87, "MinTb_L"}, {73, "NU"}, {80, "2_NCNT1"}},
                "model 0");
}

TEST(RegisterNamesId, ConductivityAndOtherModelBlocks) {
    // These three models share the name at 565, while model 31 has NU there, so it must not be put
    // in the same group.
    for (int model : {6, 10, 25})
        EXPECT_EQ(at(idNames(model, 1), 565), "SA11_C3_5") << model;
    EXPECT_EQ(at(idNames(31, 1), 565), "NU");
    const auto m25 = idNames(25, 1);
    // Names are compared letter by letter, including case: CRtcH_C1_0 at 470 and CrtcL_C1_0 at 390
    // are both meant as they stand here. A REF block takes 10 registers, so constant 1 follows it
    // at 380 + 10 = 390.
    expectNames(m25,
                {{33, "Channel"},
                 {320, "Cr_C0_0"},
                 {380, "CrtcL_REF_0"},
                 {390, "CrtcL_C1_0"},
                 {470, "CRtcH_C1_0"},
                 {630, "SA11C10_0"},
                 {649, "SA11C11_9"},
                 {710, "Ctch_REF_0"},
                 {836, "MaxCrtcH_H"},
                 {850, "Ttic_C0_0"},
                 {1089, "Crti_C5_9"},
                 {1090, "NU"},
                 {1100, "MinTiCorL"},
                 {1111, "MaxCiCorH"},
                 {1156, "NU"}},
                "model 25");
    EXPECT_EQ(exact(m25, 849), std::string(10, ' '));
    expectNames(idNames(6, 1),
                {{60, "SAL_HL"},
                 {320, "Salt_C0_0"},
                 {380, "STR_REF_0"},
                 {470, "STR1_C1_0"},
                 {650, "NU"},
                 {731, "NU"}},
                "model 6");

    const auto m8 = idNames(8, 1);
    // Blocks of six constants with 10 bytes each take 60 registers, which gives the starts 150,
    // 210, 270 and 330.
    expectNames(m8,
                {{150, "Za_C0_0"}, {210, "Ya_C0_0"}, {270, "Xa_C0_0"}, {330, "Zar_REF_0"}, {518, "MinZb_L"}},
                "model 8");
    expectRange(m8, 519, 721, "", "model 8");
    for (int model : {24, 27})
        expectRange(idNames(model, 1), 260, 319, "", "model " + std::to_string(model));
    // Unnamed registers and registers named NU are two different things: 349 is blank and 350 is
    // NU.
    const auto m34 = idNames(34, 1);
    expectRange(m34, 230, 349, "", "model 34");
    expectRange(m34, 350, 352, "NU", "model 34");
    // Model 30: Pres from 140, then PTR and Ti from 190, then the Paine layout over all of it.
    expectNames(idNames(30, 1),
                {{90, "Ttic_C0_0"},
                 {140, "Ptic_C0_0"},
                 {189, "Ptic_C4_9"},
                 {190, "Ti_C0_0"},
                 {200, "Ti_C1_0"},
                 {250, "Paine_C0_0"}},
                "model 30");
    // The last name has a blank in the middle, unlike its neighbour at 258. Trimming leaves it in
    // place, so the expected text must have it too.
    expectNames(idNames(22, 5),
                {{200, "Ligh_C0_0"}, {258, "Ligh_C5_8"}, {259, "Ligh_ C5_9"}, {260, "LTR_REF_0"}},
                "model 22");
    expectNames(idNames(7, 1),
                {{24, "NU"},
                 {25, "N/S"},
                 {67, "1_CNTH"},
                 {110, "7_CNTG"},
                 {133, "I1C_H"},
                 {160, "I7C_N1"},
                 {172, "NU"},
                 {199, "MINTB_L"},
                 {384, "M1HG_L"},
                 {399, "M4LG_H"}},
                "model 7");
}

TEST(RegisterNamesId, WidthsAndGeneratedNames) {
    const auto m2 = idNames(2, 16);
    EXPECT_EQ(exact(m2, 24), "NU       "); // fixed: 9 characters
    EXPECT_EQ(exact(m2, 270), "PTR_C1_0 ");
    EXPECT_EQ(exact(m2, 139), "PSensType");
    // One table can mix widths, because each step that fills it pads its names to its own width. A
    // dump that lines up its columns cannot count on a single width for a model.
    const auto m32 = idNames(32, 1);
    EXPECT_EQ(exact(m32, 32), "L_POR_A0  "); // the model-32 steps: 10
    EXPECT_EQ(exact(m32, 133), "SharkMode ");
    EXPECT_EQ(exact(m32, 39), "PC_PORCNT");  // the shared steps stay at 9
    EXPECT_EQ(exact(m32, 143), "C+3D_W_A0"); // numbered: no blanks
    EXPECT_EQ(exact(m32, 232), "SR_Orbi_37");
    EXPECT_EQ(exact(m32, 321), "Ti_b_min_L");      // range
    EXPECT_EQ(exact(m32, 329), "Ti_1\u00b0_C0_0"); // 8-byte constants with the degree sign
    // With 8 bytes per constant, C0 covers 329 to 336 and C1 covers 337 to 344, so the last byte
    // is numbered 7.
    EXPECT_EQ(exact(m32, 344), "Ti_1\u00b0_C1_7");
    EXPECT_EQ(exact(m32, 936), "C_b_max_H");
    EXPECT_EQ(exact(m32, 1024), "NU        ");
    EXPECT_EQ(exact(idNames(33, 1), 133), "Pulse_L   ");
    EXPECT_EQ(exact(idNames(1, 2), 90), "Ttic_C0_0");
    EXPECT_EQ(exact(idNames(25, 1), 390), "CrtcL_C1_0");
}

TEST(RegisterNamesId, EveryModelFitsItsLength) {
    for (int model = 0; model < LoggerTypeCount; ++model)
        for (int fw : {0, 1, 4, 8, 16, 22, 255}) {
            // All flags are on, so the optional blocks are built too and have to stay within the
            // table. The firmware list includes both ends of the byte range, 0 and 255.
            const auto n = idNames(model, fw, {true, true, true});
            // The length comes from the logger type table, so a model whose length changes there
            // is checked against the new value. The check is fatal because the next line reads
            // entry 0.
            ASSERT_EQ(n.size(), LoggerTypeTable[model].RidLength + 1u) << model;
            EXPECT_TRUE(n[0].isEmpty()) << model;
        }
    EXPECT_EQ(idNames(28, 1).size(), 1u); // length 0: no register exists
}

TEST(RegisterNamesGenerators, WriteConsecutiveNamesWithinTheTable) {
    // Twenty entries give registers 1 to 19 besides the unused entry 0. The calls below share this
    // table, so later names may replace earlier ones.
    TRegisterNames t(20);
    // Starting with constant 5, which is also the last, writes one constant of ten bytes, to
    // registers 1 to 10.
    AddConstRegNames(t, "K", 1, 5);
    EXPECT_EQ(exact(t, 1), "K_C5_0");
    EXPECT_EQ(exact(t, 10), "K_C5_9");
    EXPECT_EQ(exact(t, 11), "");
    AddConstRegNames(t, "Z", 11, 6); // beyond constant 5: nothing
    // A first constant above the last, here 3 and 2, is an empty range and writes nothing.
    AddConstRegNamesRange(t, "Z", 11, 3, 2);
    EXPECT_EQ(exact(t, 11), "");
    // These arguments give two constants of two bytes: C0 at 15 and 16, C1 at 17 and 18.
    AddConstRegNamesSized(t, "S", 15, 0, 1, 1);
    EXPECT_EQ(exact(t, 18), "S_C1_1");
    // N1 lands on register 19, the last entry. The names after it are dropped and the table does
    // not grow.
    AddNumberedRegNames(t, "N", 18, 5); // runs past the table end: cut there
    EXPECT_EQ(exact(t, 19), "N1");
    EXPECT_EQ(t.size(), 20u);
    // The names keep their positions when the start lies before the table. Min_L and min_H would
    // fall on -1 and 0 and are skipped, so register 1 gets the third name and K_C5_0 is replaced.
    AddRangeRegNames(t, "R", -1); // registers 0 and below are never written
    EXPECT_EQ(exact(t, 0), "");
    EXPECT_EQ(exact(t, 1), "R_max_L");
}

// --- RAM --------------------------------------------------------------------------------------

TEST(RegisterNamesRam, BankedLayoutByFirmware) {
    // Model 2: CRC-16 from firmware 16.
    expectNames(ramNames(2, 15),
                {{121, "-------"},
                 {122, "-------"},
                 {123, "PCount"},
                 {124, "LAdr_P"},
                 {125, "LAdr_W"},
                 {126, "CRC"},
                 {127, "LCount"}},
                "model 2 fw 15");
    const auto fw16 = ramNames(2, 16);
    expectNames(fw16,
                {{121, "CRC_H"},
                 {122, "CRCBUF"},
                 {123, "PCount"},
                 {124, ""},
                 {125, "LAdr_W"},
                 {126, "CRC_L"},
                 {127, "LCount"}},
                "model 2 fw 16");
    // The register exists but has no name in this layout; it is filled with ten blanks, the width
    // of the other names here.
    EXPECT_EQ(exact(fw16, 124), std::string(10, ' '));
    EXPECT_EQ(exact(fw16, 1), "TMRO      ");
    // Each MT or MP entry takes a low and a high register, so 16 MT pairs run from 270 to 301 and
    // ADCTEL follows at 302. In the Moorlin layout 32 pairs reach 333, which moves ADCTEL to 334.
    expectNames(fw16,
                {{33, "MCNT0"},
                 {37, "S3"},
                 {60, ""},
                 {62, "TDCOUNT"},
                 {128, "OPTION_REG"},
                 {171, "2_ITC"},
                 {212, "7_NCNT1"},
                 {213, "1_SP"},
                 {226, "14_SP"},
                 {238, "--------"},
                 {239, "TMRO"},
                 {270, "MT1_L"},
                 {271, "MT1_H"},
                 {301, "MT16_H"},
                 {302, "ADCTEL"},
                 {312, "MP1_L"},
                 {313, "MP1_H"},
                 {343, "MP16_H"},
                 {349, "-------"}},
                "model 2 fw 16");
    // Model 4: A and CRC both at 11.
    expectNames(ramNames(4, 10),
                {{33, "MCNT0"}, {35, "MCNTM"}, {40, "R_MCNT0"}, {42, "R_MCNTM"}, {126, "CRC"}},
                "model 4 fw 10");
    expectNames(ramNames(4, 11),
                {{33, "M0"},
                 {34, "M1"},
                 {35, "Scnt"},
                 {40, "R_M0"},
                 {41, "R_M1"},
                 {42, "R_Scnt"},
                 {121, "CRC_H"},
                 {127, "LCount"}},
                "model 4 fw 11");
    // Model 13 from firmware 9 keeps the generic names where firmware 7 and 8 put their own.
    const auto m13 = ramNames(13, 9);
    // The model 2 table with firmware 16 serves as the yardstick, so a change to a generic name is
    // followed here without editing this list. The registers are those where firmware 7 and 8 have
    // names of their own.
    for (int r :
         {32, 47, 59, 60, 80, 81, 82, 83, 84, 85, 86, 87, 100, 101, 112, 116, 117, 118, 119, 120, 121, 122})
        EXPECT_EQ(at(m13, r), at(fw16, r)) << "register " << r;
    // The two older firmware versions differ from each other as well, so register 59 is checked
    // for both.
    EXPECT_EQ(at(ramNames(13, 7), 59), "SONIC_L");
    EXPECT_EQ(at(ramNames(13, 8), 59), "LL_CNT");
    // Moorlin layout: 32 MT pairs.
    expectNames(ramNames(0, 17),
                {{37, "NCNT0"},
                 {62, "DATAEND"},
                 {171, ""},
                 {184, "--------"},
                 {333, "MT32_H"},
                 {334, "ADCTEL"},
                 {343, "E2PERH"}},
                "model 0");
    // Model 7 keeps its names as they are.
    expectNames(
        ramNames(7, 1),
        {{165, "1_CNTH"}, {208, "7_CNTG"}, {270, "T1_L /HG1_1"}, {313, "MP2_H/GC1_2"}, {326, "MP8_H/TDC_3"}},
        "model 7");
    // Model 32: the bank layout ends at 349.
    const auto m32 = ramNames(32, 1);
    // The table covers all 456 registers although the names stop at 349. The rest must be present
    // but blank, or a caller reading up to the RAM length would run past the end.
    ASSERT_EQ(m32.size(), 457u);
    EXPECT_EQ(at(m32, 349), "-------");
    expectRange(m32, 350, 456, "", "model 32");
}

TEST(RegisterNamesRam, OwnLayouts) {
    for (int model : {23, 26, 29, 33, 34}) {
        const auto n = ramNames(model, 1);
        // The size check is fatal because the loop below indexes up to 114 without checking.
        ASSERT_EQ(n.size(), 115u) << model;
        for (int r = 1; r <= 114; ++r)
            EXPECT_FALSE(n[static_cast<std::size_t>(r)].trimmed().isEmpty()) << model << " register " << r;
    }
    expectNames(ramNames(23, 1),
                {{11, "NU"},
                 {39, "PCPorCount"},
                 {65, "Start_Min"},
                 {66, "Sequence01"},
                 {79, "Sequence14"},
                 {91, "Interval7"},
                 {108, "RFBuffer12"},
                 {114, "CLKerror"}},
                "heart rate");
    expectNames(ramNames(33, 1),
                {{44, "RAW_Addr3"},
                 {45, "NU"},
                 {60, "TX_ID"},
                 {65, "Start_Min"},
                 {96, "TxBuffer_1"},
                 {107, "MES_6"},
                 {114, "CLKerror"}},
                "acoustic");

    // Both models use one layout, so they are checked against the same list. Every register must
    // have some name, NU included, which shows that the blocks leave no gap.
    for (int model : {25, 31}) {
        const auto n = ramNames(model, 1);
        ASSERT_EQ(n.size(), 457u);
        for (int r = 1; r <= 456; ++r)
            EXPECT_FALSE(n[static_cast<std::size_t>(r)].trimmed().isEmpty()) << model << " register " << r;
        // The number is padded to three places, so all 280 names have the same width. They fill
        // registers 13 to 13 + 279 = 292, and the flash address follows directly.
        EXPECT_EQ(exact(n, 13), "Data[  1]  ");
        EXPECT_EQ(exact(n, 292), "Data[280]  ");
        EXPECT_EQ(exact(n, 293), "Flash_Adr_1");
        EXPECT_EQ(exact(n, 1), "Flag_Serial");
        EXPECT_EQ(exact(n, 8), "NU        ");
        EXPECT_EQ(exact(n, 324), "Flag_Moorli");
        // This table holds three widths: 11 for most of the names checked here, 10 for NU at
        // register 8 and 9 for the copied ID names.
        EXPECT_EQ(exact(n, 325), "SubTYPE  "); // the copies of ID names keep 9
        // The copied schedule keeps its 7 registers per step: step 1 starts at 390 and step 7 ends
        // at 390 + 48 = 438.
        expectNames(n,
                    {{347, "I_Time_h"},
                     {356, "NU"},
                     {383, "Seq_Point"},
                     {390, "1_ITCV"},
                     {391, "1_ICO"},
                     {438, "7_N1"},
                     {452, "14_ISP"},
                     {456, "DAC2_H"}},
                    "model " + std::to_string(model));
    }
    // Model 28 has no RAM registers either, so just the unused entry 0 remains.
    EXPECT_EQ(ramNames(28, 1).size(), 1u);
}

// --- The program-wide table ----------------------------------------------------------------------

TEST(RegisterNamesGlobal, BuildersKeepTheLastTable) {
    // Another test may have left a logger behind. Without one, the builder throws an AppError
    // instead of returning an empty table.
    ResetCurrentLogger();
    EXPECT_THROW(BuildIdRegisterNames(), AppError);
    CreateCurrentLogger({KvoBrivoNr, MoorlinMiniNr});
    CurrentLogger->SetLoggerType(KvoBrivoNr);
    CurrentLogger->Firmware = 16;

    // The result is kept as a separate copy, so building the RAM table next replaces RegisterNames
    // but not this one.
    const TRegisterNames id = BuildIdRegisterNames();
    EXPECT_EQ(id.size(), 320u);
    EXPECT_EQ(RegisterNames, id);
    const TRegisterNames ram = BuildRamRegisterNames();
    EXPECT_EQ(ram.size(), 350u);
    EXPECT_EQ(RegisterNames, ram);
    // CRC_H at 121 appears from firmware 16 on for model 2, which shows that the builder used the
    // current logger's firmware.
    EXPECT_EQ(at(RegisterNames, 121), "CRC_H");

    // Model 0 takes the burst flag the connect sequence set.
    CurrentLogger->SetLoggerType(MoorlinMiniNr);
    // The flag is read on each build, so changing it has no effect on a table already made. It is
    // switched off again below, which also keeps it out of later tests.
    CurrentRecorder().Type0BurstFirmware = true;
    EXPECT_EQ(at(BuildIdRegisterNames(), 84), "TBmin_L");
    CurrentRecorder().Type0BurstFirmware = false;
    EXPECT_EQ(at(BuildIdRegisterNames(), 84), "NU");

    // These tests have no fixture, so the shared table and the logger are cleared by hand at the
    // end.
    ClearRegisterNames();
    EXPECT_TRUE(RegisterNames.empty());
    ResetCurrentLogger();
}

TEST(RegisterNamesGlobal, BinTemperatureFlagsFromFirmwareAndSerial) {
    // At firmware 4 the serial number decides: 535 has the magnetic correction and 534 does not.
    // Firmware 5 has both corrections even with serial 1, and firmware 3 has neither even with
    // 9999. Model 20 gets no flag at all, whatever its high firmware and serial suggest.
    struct Case {
        int model, firmware;
        uint32_t serial;
        bool mag, acc;
    } const cases[] = {
        {19, 5, 1, true, true},      {19, 4, 535, true, false},   {19, 4, 534, false, false},
        {19, 3, 9999, false, false}, {20, 9, 9999, false, false},
    };
    for (const Case& c : cases) {
        const auto f = RegisterNameFlagsFor(M(c.model), static_cast<uint8_t>(c.firmware), c.serial);
        EXPECT_EQ(f.MagBinTempCorrection, c.mag) << c.model << "/" << c.firmware << "/" << c.serial;
        EXPECT_EQ(f.AccBinTempCorrection, c.acc) << c.model << "/" << c.firmware << "/" << c.serial;
    }
}

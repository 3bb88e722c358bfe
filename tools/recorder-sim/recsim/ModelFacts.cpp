/*
 * Holds one constant row per recorder model and finds a row by its model number. The rows are
 * positional initialisers, so a value's place in the braces decides which field it fills: a field
 * added or moved in ModelFacts needs the same change in each row, and a slip between neighbours of
 * like type still compiles. The firmware levels are lower bounds that callers compare with the
 * recorder's firmware, which is why a level that is not reached is written as a large number and
 * not as 0.
 */
#include "recsim/ModelFacts.h"

#include <array>

namespace recsim {

namespace {

// model, codes A/B, baud, alternate baud, ID/settings/RAM lengths, CRC position, confirm and
// write commands, box, power cycle, acked identity, Moorlin layout, firmware levels
// (feature A, word interval, CRC-16 blocks, 64K banks; 255 never), memory bytes.
constexpr std::array kModels{
    ModelFacts{0, 51, 50, 19200, 9600, 209, 74, 349, 88, 30, 18, false, true, false, true, 255, 255, 255, 255, 130859},
    ModelFacts{1, 52, 52, 38400, 19200, 475, 74, 349, 88, 30, 18, false, true, false, true, 255, 255, 255, 255, 523797},
    ModelFacts{2, 61, 61, 4800, 2400, 319, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 16, 16, 65214},
    ModelFacts{3, 63, 63, 2400, 0, 319, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 255, 255, 65215},
    ModelFacts{4, 71, 70, 4800, 2400, 319, 117, 349, 30, 4, 15, true, false, true, false, 11, 255, 11, 19, 65215},
    ModelFacts{5, 81, 81, 4800, 2400, 319, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 11, 9, 130749},
    ModelFacts{6, 82, 82, 4800, 2400, 731, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 11, 11, 195871},
    ModelFacts{7, 83, 83, 2400, 0, 399, 178, 349, 30, 4, 15, true, false, true, false, 255, 255, 255, 17, 130749},
    ModelFacts{8, 2, 2, 19200, 0, 721, 74, 349, 88, 30, 18, false, true, false, true, 255, 255, 255, 255, 523551},
    ModelFacts{10, 85, 85, 4800, 2400, 731, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 5, 5, 195871},
    ModelFacts{11, 86, 86, 4800, 2400, 575, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 4, 4, 261561},
    ModelFacts{12, 87, 87, 4800, 2400, 575, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 3, 3, 261561},
    ModelFacts{13, 88, 88, 4800, 4800, 831, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 4, 4, 130237},
    ModelFacts{14, 89, 89, 4800, 2400, 349, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 3, 3, 261561},
    ModelFacts{15, 64, 64, 4800, 4800, 319, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 8, 14, 1048064},
    ModelFacts{16, 31, 31, 2400, 0, 319, 117, 349, 30, 4, 15, true, false, true, false, 3, 255, 1, 9, 7872},
    ModelFacts{17, 90, 90, 4800, 0, 575, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 1, 1, 392379},
    ModelFacts{18, 91, 91, 4800, 0, 575, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 1, 1, 261575},
    ModelFacts{19, 92, 92, 4800, 0, 831, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 1, 1, 392379},
    ModelFacts{20, 93, 93, 4800, 0, 1022, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 1, 1, 392186},
    ModelFacts{21, 94, 94, 4800, 0, 831, 117, 349, 30, 4, 15, true, false, true, false, 255, 255, 1, 1, 261309},
    ModelFacts{22, 32, 32, 2400, 0, 319, 117, 349, 30, 4, 15, true, false, true, false, 5, 255, 1, 255, 65215},
    ModelFacts{23, 72, 75, 4800, 0, 231, 148, 114, 30, 4, 15, true, false, true, false, 1, 1, 1, 11, 65535},
    ModelFacts{24, 73, 73, 4800, 0, 319, 117, 349, 30, 4, 15, true, false, true, false, 1, 255, 1, 255, 65215},
    ModelFacts{25, 56, 56, 38400, 38400, 1156, 117, 456, 30, 4, 15, false, true, true, false, 1, 1, 1, 255, 33554432},
    ModelFacts{26, 74, 74, 4800, 0, 231, 148, 114, 30, 4, 15, true, false, true, false, 1, 1, 1, 11, 65535},
    ModelFacts{29, 65, 65, 4800, 0, 231, 148, 114, 30, 4, 15, true, false, true, false, 1, 1, 1, 2, 65535},
    ModelFacts{30, 57, 57, 38400, 0, 475, 74, 349, 88, 30, 18, false, true, false, true, 255, 255, 255, 255, 1048069},
    ModelFacts{31, 58, 58, 38400, 0, 1156, 117, 456, 30, 4, 15, false, true, true, false, 1, 1, 1, 255, 33554432},
    ModelFacts{32, 10, 10, 38400, 0, 1024, 306, 456, 30, 4, 15, false, true, true, false, 1, 1, 1, 255, 33554432},
    ModelFacts{33, 46, 46, 38400, 0, 352, 145, 114, 30, 4, 15, false, true, true, false, 1, 1, 1, 255, 43689},
    ModelFacts{34, 47, 47, 38400, 0, 352, 145, 114, 30, 4, 15, false, true, true, false, 1, 1, 1, 255, 131070},
    ModelFacts{35, 53, 53, 38400, 0, 475, 74, 349, 88, 30, 18, false, true, false, true, 255, 255, 255, 255, 1048069},
};

} // namespace

// Compares the model field and does not index the table, because the numbers have gaps: there is
// no 9, so model 10 sits at index 9. The first match wins, so a second row with the same number
// would never be seen. The pointer leads into a constant table that lives as long as the program;
// callers may keep it and must not free it.
const ModelFacts* FindModel(int model) {
    for (const ModelFacts& f : kModels)
        if (f.model == model)
            return &f;
    // Reached for the gaps 9, 27 and 28 as well as for negative numbers and those above 35.
    // MakeRecorder turns this null into std::invalid_argument before it reads a field.
    return nullptr;
}

} // namespace recsim

#pragma once
// What the fuzz targets share: reading structured values off the input, one scratch folder per
// process, the Qt application the program's modules expect, and a loud failure for a broken
// invariant (abort, so libFuzzer and the replay both stop on it).
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size);

// Seeds of a target, written by `fuzz_<name> --make-seeds DIR` (Replay.cpp) into its corpus.
struct FuzzSeed {
    std::string Name;
    std::vector<uint8_t> Bytes;
};
std::vector<FuzzSeed> MakeFuzzSeeds();

// Takes values from the front of the input; past its end every value is 0 and every span empty,
// so a short input is still a whole run.
class FuzzInput {
public:
    FuzzInput(const uint8_t* Data, size_t Size) : data_(Data), size_(Size) {}

    uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    bool Bool() { return (Byte() & 1) != 0; }
    // 0..Count-1 (Count > 0).
    int Below(int Count) { return static_cast<int>(Byte() % static_cast<unsigned>(Count)); }
    std::span<const uint8_t> Take(size_t N);
    std::span<const uint8_t> Rest() { return Take(size_ - pos_); }
    size_t Left() const { return size_ - pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Creates the Qt application (offscreen) once; every target calls it first.
void FuzzInit();
// A scratch folder under $TMPDIR made once per process and removed at its exit.
QString FuzzDir();
// Empties FuzzDir() (its subfolders too), so each input starts from nothing.
void ClearFuzzDir();
bool WriteFuzzFile(const QString& Path, std::span<const uint8_t> Bytes);
std::vector<uint8_t> ReadFuzzFile(const QString& Path);

// FUZZ_VERBOSE set: targets say what each input came to (on stderr), to see what seeds reach.
bool FuzzVerbose();

[[noreturn]] void FuzzFail(const char* File, int Line, const std::string& What);
#define FUZZ_CHECK(cond, what)                                                                                \
    do {                                                                                                       \
        if (!(cond))                                                                                           \
            FuzzFail(__FILE__, __LINE__, std::string(#cond " : ") + (what));                                  \
    } while (0)

#pragma once
// Bank ends as the conversion meets them on the recorders whose records do not fill a bank
// exactly (the Moorlin GT, 3D and ES, the logic P&R): the conversion counts the bytes of the
// current bank and looks at the count only at its step points (after a record, and where a
// record's groups may lie in two banks, between them). A count at or past the bank's end
// closes the bank there; the recorder has left the bank-end bytes the count says are still
// to come.
//
// Rules by model and memory map:
// - models 1, 8, 30: the first bank closes bare once its count reaches the model's first bank
//   size (the Moorlin GT below firmware 2: 32370); later banks once it reaches 32766, with one
//   bank-end byte;
// - model 14: a bank closes at end = first bank size - 2 (later banks 32765; from firmware 3,
//   the 64K map: 65186 - 2 and 65533) with two bank-end bytes at end, one at end + 1, none
//   beyond; a group that would run past end + 2 cannot be stored (CanTake).
#include <cstdint>
#include <span>
#include <vector>

namespace recsim {

class StepBanks {
public:
    static StepBanks For(int model, int firmware);

    // Appends bytes that the conversion reads without a step point between them.
    void Add(std::vector<uint8_t>& memory, std::span<const uint8_t> bytes);
    // A step point: a bank whose count has reached its end is closed by its bank-end bytes.
    void Step(std::vector<uint8_t>& memory);
    // Whether n more bytes before the next step point stay inside the bank.
    bool CanTake(int n) const;
    int Bank() const { return bank_; }

private:
    int64_t End() const { return bank_ == 0 ? firstEnd_ : laterEnd_; }
    int EndBytes() const;

    bool exact_ = false; // the logic rule (two, one or no bytes by the count)
    int64_t firstEnd_ = 0;
    int64_t laterEnd_ = 0;
    int laterBytes_ = 0; // the other rule: bank-end bytes of every later bank
    int64_t count_ = 0;
    int bank_ = 0;
};

} // namespace recsim

/*
 * Counts the bytes of the bank being filled and closes it at the size its model calls for. For
 * fixes the ends and the closing rule, Add appends a group to the caller's memory and raises the
 * count, and Step compares that count with the end, so a caller follows its Adds with a Step.
 */
#include "recsim/StepBanks.h"

#include "recsim/Memory.h"

#include <stdexcept>

namespace recsim {

StepBanks StepBanks::For(int model, int firmware) {
    StepBanks s;
    switch (model) {
    case 1:
        s.firstEnd_ = firmware < 2 ? 32370 : 32292;
        break;
    case 8:
        s.firstEnd_ = 32046;
        break;
    case 30:
        s.firstEnd_ = 32292;
        break;
    case 14:
        s.exact_ = true;
        s.firstEnd_ = (firmware >= 3 ? 65186 : 32418) - 2;
        s.laterEnd_ = firmware >= 3 ? 65533 : 32765;
        return s;
    default:
        throw std::invalid_argument("no step banks for model " + std::to_string(model));
    }
    s.laterEnd_ = 32766;
    s.laterBytes_ = 1;
    return s;
}

void StepBanks::Add(std::vector<uint8_t>& memory, std::span<const uint8_t> bytes) {
    if (!CanTake(static_cast<int>(bytes.size())))
        throw std::logic_error("a group would run past the end of memory bank " + std::to_string(bank_ + 1));
    memory.insert(memory.end(), bytes.begin(), bytes.end());
    count_ += static_cast<int64_t>(bytes.size());
}

bool StepBanks::CanTake(int n) const {
    return !exact_ || count_ + n <= End() + 2;
}

int StepBanks::EndBytes() const {
    // With End() at 32416 (model 14 below firmware 3) a count of 32416 gets two bytes, 32417 one
    // and 32418 none, so the bank comes out 32418 bytes long in each case.
    if (exact_)
        return count_ == End() ? 2 : count_ == End() + 1 ? 1 : 0;
    return bank_ == 0 ? 0 : laterBytes_;
}

void StepBanks::Step(std::vector<uint8_t>& memory) {
    if (count_ < End())
        return;
    // EndBytes reads count_ and bank_, so the closing bytes go in before either changes.
    memory.insert(memory.end(), static_cast<std::size_t>(EndBytes()), kBankEndValue);
    count_ = 0;
    ++bank_;
}

} // namespace recsim

// SPDX-License-Identifier: MIT
#pragma once
// Adaptive probability models of the LAZ arithmetic coder: a bit model, a multi-symbol model
// (cumulative counts scaled to 2^15, plus a lookup table into them) and a set of symbol
// models that is reset lazily, so a chunk start costs nothing for models the chunk never uses.

#include <memory>
#include <vector>

#include "lasread/las_types.h"

namespace lasread::detail {

class BitModel {
  public:
    BitModel() { reset(); }
    void reset();
    void update();

    U32 p0_ = 0;  // probability of 0, scaled to 2^13
    U32 zeroCount_ = 0, bitCount_ = 0, cycle_ = 0, countdown_ = 0;
};

class SymbolModel {
  public:
    explicit SymbolModel(U32 symbols) : symbols_(symbols) {}
    U32 symbols() const { return symbols_; }
    // Allocates on first use; may throw std::bad_alloc, caught at the reader's entry points.
    void reset();
    // Rebuilds the distribution from the counts (the model's periodic adaptation).
    void update();

    U32 symbols_;
    U32 stamp_ = 0;  // ModelSet's reset epoch this model was last reset in
    U32 lastSymbol_ = 0;
    U32 tableShift_ = 0, tableSize_ = 0;  // table has tableSize_ + 2 entries
    U32 total_ = 0, cycle_ = 0, countdown_ = 0;
    U32* dist_ = nullptr;
    U32* count_ = nullptr;
    U32* table_ = nullptr;

  private:
    void buildTable();
    void layOut(U32* storage);
    // The state after a reset, shared by every model of this many symbols.
    static const U32* FirstState(U32 symbols);

    U32 words_ = 0;  // dist, count and table
    const U32* first_ = nullptr;
    std::unique_ptr<U32[]> storage_;
};

// Symbol models that all count as reset after resetAll(); each is really reset on first access.
class ModelSet {
  public:
    ModelSet() = default;
    ModelSet(U32 count, U32 symbols) { add(count, symbols); }
    void add(U32 count, U32 symbols);
    void resetAll() { ++epoch_; }
    SymbolModel& operator[](U32 i) {
        SymbolModel& m = models_[i];
        if (m.stamp_ != epoch_) [[unlikely]] {
            m.stamp_ = epoch_;
            m.reset();
        }
        return m;
    }
    U32 size() const { return static_cast<U32>(models_.size()); }

  private:
    std::vector<SymbolModel> models_;
    U32 epoch_ = 1;
};

}  // namespace lasread::detail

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
    BitModel() { Reset(); }
    void Reset();
    void Update();

    // Read and updated by ArithDecoder inline, once per bit.
    U32 p0 = 0;  // probability of 0, scaled to 2^13
    U32 zeroCount = 0, bitCount = 0, cycle = 0, countdown = 0;
};

class SymbolModel {
  public:
    explicit SymbolModel(U32 symbols) : symbols_(symbols) {}
    U32 Symbols() const { return symbols_; }
    // Allocates on first use; may throw std::bad_alloc, caught at the reader's entry points.
    void Reset();
    // Rebuilds the distribution from the counts (the model's periodic adaptation).
    void Update();

    // Read and updated by ArithDecoder inline, once per symbol.
    U32 stamp = 0;  // ModelSet's reset epoch this model was last reset in
    U32 lastSymbol = 0;
    U32 tableShift = 0, tableSize = 0;  // table has tableSize + 2 entries
    U32 total = 0, cycle = 0, countdown = 0;
    U32* dist = nullptr;
    U32* count = nullptr;
    U32* table = nullptr;

  private:
    void BuildTable();
    void LayOut(U32* storage);
    // The state after a reset, shared by every model of this many symbols.
    static const U32* FirstState(U32 symbols);

    U32 symbols_;
    U32 words_ = 0;  // dist, count and table
    const U32* first_ = nullptr;
    std::unique_ptr<U32[]> storage_;
};

// Symbol models that all count as reset after ResetAll(); each is really reset on first access.
class ModelSet {
  public:
    ModelSet() = default;
    ModelSet(U32 count, U32 symbols) { Add(count, symbols); }
    void Add(U32 count, U32 symbols);
    void ResetAll() { ++epoch_; }
    SymbolModel& operator[](U32 i) {
        SymbolModel& m = models_[i];
        if (m.stamp != epoch_) [[unlikely]] {
            m.stamp = epoch_;
            m.Reset();
        }
        return m;
    }
    U32 Size() const { return static_cast<U32>(models_.size()); }

  private:
    std::vector<SymbolModel> models_;
    U32 epoch_ = 1;
};

}  // namespace lasread::detail

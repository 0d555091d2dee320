// SPDX-License-Identifier: MIT
#include "lasread/detail/models.h"

#include <algorithm>

namespace lasread::detail {

namespace {
constexpr U32 kBitMaxCount = 1u << 13;
constexpr U32 kSymbolMaxCount = 1u << 15;
}  // namespace

void BitModel::reset() {
    zeroCount_ = 1;
    bitCount_ = 2;
    p0_ = 1u << 12;
    cycle_ = countdown_ = 4;
}

void BitModel::update() {
    bitCount_ += cycle_;
    if (bitCount_ > kBitMaxCount) {
        bitCount_ = (bitCount_ + 1) >> 1;
        zeroCount_ = (zeroCount_ + 1) >> 1;
        if (zeroCount_ == bitCount_) ++bitCount_;
    }
    p0_ = (zeroCount_ * (0x80000000u / bitCount_)) >> 18;
    cycle_ = std::min((5 * cycle_) >> 2, 64u);
    countdown_ = cycle_;
}

// The state after a reset depends only on the symbol count, so it is computed once and kept as
// an image that later resets (one per chunk) copy.
void SymbolModel::reset() {
    if (!storage_) {
        // About one bucket per symbol (a decoder-side choice, the format does not fix it): the
        // bucket mostly names the symbol outright and the table still fits in a few lines.
        U32 bits = 3;
        while (symbols_ > (1u << bits) && bits < 10) ++bits;
        tableSize_ = 1u << bits;
        tableShift_ = 15 - bits;
        words_ = 2 * symbols_ + tableSize_ + 2;
        storage_.reset(new U32[2 * words_]);
        dist_ = storage_.get();
        count_ = dist_ + symbols_;
        table_ = count_ + symbols_;
        lastSymbol_ = symbols_ - 1;
        std::fill(count_, count_ + symbols_, 1u);
        total_ = 0;
        cycle_ = symbols_;
        update();
        std::copy(dist_, dist_ + words_, dist_ + words_);
    } else {
        std::copy(dist_ + words_, dist_ + 2 * words_, dist_);
    }
    total_ = symbols_;
    cycle_ = countdown_ = (symbols_ + 6) >> 1;
}

void SymbolModel::update() {
    total_ += cycle_;
    if (total_ > kSymbolMaxCount) {
        total_ = 0;
        for (U32 s = 0; s < symbols_; ++s) {
            count_[s] = (count_[s] + 1) >> 1;
            total_ += count_[s];
        }
    }
    U32 scale = 0x80000000u / total_;
    U32 running = 0;
    for (U32 k = 0; k < symbols_; ++k) {
        dist_[k] = (scale * running) >> 16;
        running += count_[k];
    }
    buildTable();
    cycle_ = std::min((5 * cycle_) >> 2, (symbols_ + 6) << 3);
    countdown_ = cycle_;
}

void SymbolModel::buildTable() {
    U32 j = 0;
    for (U32 k = 0; k < symbols_; ++k) {
        U32 w = dist_[k] >> tableShift_;
        while (j < w) table_[++j] = k - 1;
    }
    table_[0] = 0;
    while (j <= tableSize_) table_[++j] = symbols_ - 1;
}

void ModelSet::add(U32 count, U32 symbols) {
    models_.reserve(models_.size() + count);
    for (U32 i = 0; i < count; ++i) models_.emplace_back(symbols);
}

}  // namespace lasread::detail

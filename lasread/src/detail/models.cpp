// SPDX-License-Identifier: MIT
#include "detail/models.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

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

namespace {

// About one table bucket per symbol (a decoder-side choice, the format does not fix it): the
// bucket mostly names the symbol outright and the table still fits in a few lines.
U32 TableBits(U32 symbols) {
    U32 bits = 3;
    while (symbols > (1u << bits) && bits < 10) ++bits;
    return bits;
}

U32 WordsFor(U32 symbols) {
    return 2 * symbols + (1u << TableBits(symbols)) + 2;
}

}  // namespace

void SymbolModel::layOut(U32* storage) {
    const U32 bits = TableBits(symbols_);
    tableSize_ = 1u << bits;
    tableShift_ = 15 - bits;
    words_ = WordsFor(symbols_);
    dist_ = storage;
    count_ = dist_ + symbols_;
    table_ = count_ + symbols_;
    lastSymbol_ = symbols_ - 1;
}

// The state after a reset depends only on the symbol count, so it is computed once per count
// for the whole process; every reset (one per chunk and model) copies it. Kept to the end of
// the process, and a decoder may still run while static objects are destroyed.
const U32* SymbolModel::FirstState(U32 symbols) {
    static auto* mutex = new std::mutex;
    static auto* states = new std::unordered_map<U32, std::unique_ptr<U32[]>>;
    std::lock_guard lock(*mutex);
    std::unique_ptr<U32[]>& state = (*states)[symbols];
    if (!state) {
        auto storage = std::make_unique<U32[]>(WordsFor(symbols));
        SymbolModel m(symbols);
        m.layOut(storage.get());
        std::fill(m.count_, m.count_ + symbols, 1u);
        m.total_ = 0;
        m.cycle_ = symbols;
        m.update();
        state = std::move(storage);
    }
    return state.get();
}

void SymbolModel::reset() {
    if (!storage_) {
        first_ = FirstState(symbols_);
        storage_.reset(new U32[WordsFor(symbols_)]);
        layOut(storage_.get());
    }
    std::copy(first_, first_ + words_, dist_);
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
    // The table is built alongside (see buildTable): first each bucket's count of symbols.
    std::fill(table_, table_ + tableSize_ + 2, 0u);
    U32 scale = 0x80000000u / total_;
    U32 running = 0;
    for (U32 k = 0; k < symbols_; ++k) {
        dist_[k] = (scale * running) >> 16;
        ++table_[(dist_[k] >> tableShift_) + 1];
        running += count_[k];
    }
    buildTable();
    cycle_ = std::min((5 * cycle_) >> 2, (symbols_ + 6) << 3);
    countdown_ = cycle_;
}

// table[j] is the largest k with (dist[k] >> tableShift) < j, i.e. the number of such k less one:
// update() counts the symbols starting in each bucket j - 1 into table[j], summed up here. Loops
// of fixed length: a search per bucket would branch unpredictably. table[0] is 0.
void SymbolModel::buildTable() {
    U32 running = 0;
    for (U32 j = 1; j <= tableSize_ + 1; ++j) {
        running += table_[j];
        table_[j] = running - 1;
    }
}

void ModelSet::add(U32 count, U32 symbols) {
    // Grows geometrically: the integer decoders add their models one at a time, and reserving
    // just enough each time moved every model already there on every add.
    if (models_.capacity() - models_.size() < count)
        models_.reserve(std::max<std::size_t>(models_.size() + count, 2 * models_.capacity()));
    for (U32 i = 0; i < count; ++i) models_.emplace_back(symbols);
}

}  // namespace lasread::detail

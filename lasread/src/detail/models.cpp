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

void BitModel::Reset() {
    zeroCount = 1;
    bitCount = 2;
    p0 = 1u << 12;
    cycle = countdown = 4;
}

void BitModel::Update() {
    bitCount += cycle;
    if (bitCount > kBitMaxCount) {
        bitCount = (bitCount + 1) >> 1;
        zeroCount = (zeroCount + 1) >> 1;
        if (zeroCount == bitCount) ++bitCount;
    }
    p0 = (zeroCount * (0x80000000u / bitCount)) >> 18;
    cycle = std::min((5 * cycle) >> 2, 64u);
    countdown = cycle;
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

void SymbolModel::LayOut(U32* storage) {
    const U32 bits = TableBits(symbols_);
    tableSize = 1u << bits;
    tableShift = 15 - bits;
    words_ = WordsFor(symbols_);
    dist = storage;
    count = dist + symbols_;
    table = count + symbols_;
    lastSymbol = symbols_ - 1;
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
        m.LayOut(storage.get());
        std::fill(m.count, m.count + symbols, 1u);
        m.total = 0;
        m.cycle = symbols;
        m.Update();
        state = std::move(storage);
    }
    return state.get();
}

void SymbolModel::Reset() {
    if (!storage_) {
        first_ = FirstState(symbols_);
        storage_.reset(new U32[WordsFor(symbols_)]);
        LayOut(storage_.get());
    }
    std::copy(first_, first_ + words_, dist);
    total = symbols_;
    cycle = countdown = (symbols_ + 6) >> 1;
}

void SymbolModel::Update() {
    total += cycle;
    if (total > kSymbolMaxCount) {
        total = 0;
        for (U32 s = 0; s < symbols_; ++s) {
            count[s] = (count[s] + 1) >> 1;
            total += count[s];
        }
    }
    // The table is built alongside (see BuildTable): first each bucket's count of symbols.
    std::fill(table, table + tableSize + 2, 0u);
    U32 scale = 0x80000000u / total;
    U32 running = 0;
    for (U32 k = 0; k < symbols_; ++k) {
        dist[k] = (scale * running) >> 16;
        ++table[(dist[k] >> tableShift) + 1];
        running += count[k];
    }
    BuildTable();
    cycle = std::min((5 * cycle) >> 2, (symbols_ + 6) << 3);
    countdown = cycle;
}

// table[j] is the largest k with (dist[k] >> tableShift) < j, i.e. the number of such k less one:
// Update() counts the symbols starting in each bucket j - 1 into table[j], summed up here. Loops
// of fixed length: a search per bucket would branch unpredictably. table[0] is 0.
void SymbolModel::BuildTable() {
    U32 running = 0;
    for (U32 j = 1; j <= tableSize + 1; ++j) {
        running += table[j];
        table[j] = running - 1;
    }
}

void ModelSet::Add(U32 count, U32 symbols) {
    // Grows geometrically: the integer decoders add their models one at a time, and reserving
    // just enough each time moved every model already there on every add.
    if (models_.capacity() - models_.size() < count)
        models_.reserve(std::max<std::size_t>(models_.size() + count, 2 * models_.capacity()));
    for (U32 i = 0; i < count; ++i) models_.emplace_back(symbols);
}

}  // namespace lasread::detail

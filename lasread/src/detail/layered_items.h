// SPDX-License-Identifier: MIT
#pragma once
// The LAS 1.4 LAZ items that follow POINT14 in a layered chunk: RGB14 / RGBNIR14, WAVEPACKET14
// and BYTE14 (versions 3 and 4). Each keeps four slots of models and last values, chosen by the
// context value POINT14 hands out for the point.

#include <span>
#include <utility>
#include <vector>

#include "detail/layer.h"
#include "detail/models.h"
#include "detail/rgb_codec.h"
#include "detail/wavepacket_codec.h"

namespace lasread::detail {

// Slot selection. Version 4 predicts from the selected slot. Version 3 keeps predicting from (and
// writing into) the previous slot's record after switching to a slot that is already in use.
template <typename Slot>
class Slots {
  public:
    using Record = decltype(Slot::last);

    void Init(U32 context, const Record& raw) {
        for (Slot& s : slots_) s.used = false;
        current_ = context;
        slots_[context].Start(raw);
    }
    // The slot whose models decode this point, and the record to predict from and update.
    std::pair<Slot*, Record*> Select(U32 context, bool version4) {
        Record* ref = &slots_[current_].last;
        if (context != current_) {
            if (!slots_[context].used) {
                slots_[context].Start(*ref);
                ref = &slots_[context].last;
            } else if (version4) {
                ref = &slots_[context].last;
            }
            current_ = context;
        }
        return {&slots_[current_], ref};
    }
    std::span<Slot, 4> All() { return slots_; }

  private:
    Slot slots_[4];
    U32 current_ = 0;
};

struct RgbNir {
    Rgb rgb;
    U16 nir = 0;
};

class NirModels {
  public:
    NirModels() : used_(1, 4), bytes_(2, 256) {}
    void Reset() {
        used_.ResetAll();
        bytes_.ResetAll();
    }
    U16 Decode(ArithDecoder& dec, U16 last);

  private:
    ModelSet used_;  // bit 0 low byte changed, bit 1 high byte changed
    ModelSet bytes_;
};

class Rgb14Codec {
  public:
    Rgb14Codec(bool withNir, bool version4) : withNir_(withNir), version4_(version4) {}
    U32 LayerCount() const { return withNir_ ? 2 : 1; }
    U32 Size() const { return withNir_ ? 8 : 6; }
    void Init(const U8* raw, U32 context, std::span<const LayerBytes> layers);
    U8* Decode(U32 context, U8* out);
    void CollectLayers(std::vector<const Layer*>& out) const {
        out.push_back(&rgb_);
        out.push_back(&nir_);
    }

  private:
    struct Slot {
        bool used = false;
        RgbNir last;
        RgbDeltaModels rgb;
        NirModels nir;
        void Start(const RgbNir& from);
    };
    Slots<Slot> slots_;
    Layer rgb_, nir_;
    bool withNir_, version4_;
};

class WavePacket14Codec {
  public:
    explicit WavePacket14Codec(bool version4) : version4_(version4) {}
    U32 LayerCount() const { return 1; }
    U32 Size() const { return WavePacket::kSize; }
    void Init(const U8* raw, U32 context, std::span<const LayerBytes> layers);
    U8* Decode(U32 context, U8* out);
    void CollectLayers(std::vector<const Layer*>& out) const { out.push_back(&layer_); }

  private:
    struct Slot {
        bool used = false;
        WavePacket last;
        WavePacketModels models;  // with the offset-kind state, which stays with the slot
        void Start(const WavePacket& from);
    };
    Slots<Slot> slots_;
    Layer layer_;
    bool version4_;
};

class Byte14Codec {
  public:
    Byte14Codec(U32 count, bool version4);
    U32 LayerCount() const { return static_cast<U32>(layers_.size()); }
    U32 Size() const { return LayerCount(); }
    void Init(const U8* raw, U32 context, std::span<const LayerBytes> layers);
    U8* Decode(U32 context, U8* out);
    void CollectLayers(std::vector<const Layer*>& out) const {
        for (const Layer& l : layers_) out.push_back(&l);
    }

  private:
    struct Slot {
        bool used = false;
        std::vector<U8> last;
        ModelSet models;  // one per byte
        void Start(const std::vector<U8>& from);
    };
    Slots<Slot> slots_;
    std::vector<Layer> layers_;  // one per byte
    bool version4_;
};

}  // namespace lasread::detail

// SPDX-License-Identifier: MIT
#pragma once
// One layer of a layered (LAS 1.4) LAZ chunk: an independent arithmetic-coded stream over its own
// bytes. A layer of 0 bytes is absent: its fields keep their last values for the whole chunk.

#include <span>

#include "detail/arith_decoder.h"

namespace lasread::detail {

using LayerBytes = std::span<const U8>;

struct Layer {
    ArithDecoder dec;
    bool present = false;

    void Start(LayerBytes bytes) {
        present = !bytes.empty();
        dec = ArithDecoder(ByteSource::Memory(bytes.data(), bytes.size()));
        if (present) dec.Start();
    }
    bool Failed() const { return present && dec.Failed(); }
    // Writers end every layer exactly on its last byte; anything else after the chunk's last
    // point means the layer did not decode as it was coded.
    bool Consumed() const { return !present || dec.Source().Unread() == 0; }
};

}  // namespace lasread::detail

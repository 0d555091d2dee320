// SPDX-License-Identifier: MIT
#pragma once
// AutoBuffer: a growable array in host memory. When full, its capacity jumps to the growth
// value, and the growth doubles at every enlargement attempt, refused ones included; a
// refused enlargement keeps the elements and drops the one being appended.

#include <cstring>
#include <limits>
#include <type_traits>

#include "sdk/memory.h"

template <class T>
class AutoBuffer {
    // The host's reallocation moves the elements bit for bit.
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    // firstGrowth: the capacity of the first enlargement (at least 1).
    explicit AutoBuffer(Int64 firstGrowth) : growth_(firstGrowth > 0 ? firstGrowth : 1) {}
    ~AutoBuffer() { HostFree(data_); }
    AutoBuffer(const AutoBuffer&) = delete;
    AutoBuffer& operator=(const AutoBuffer&) = delete;

    Int64 Count() const { return count_; }
    Int64 Capacity() const { return capacity_; }
    Int64 Growth() const { return growth_; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T& operator[](Int64 i) { return data_[i]; }
    const T& operator[](Int64 i) const { return data_[i]; }

    // False when the block was full and could not be enlarged: the element is dropped.
    Bool Append(const T& element) {
        if (fill_ >= capacity_ && !Enlarge()) return false;
        std::memcpy(static_cast<void*>(data_ + fill_), &element, sizeof(T));
        count_ = ++fill_;
        return true;
    }

    // The capacity of the next enlargement; callers keep it above the capacity.
    void SetGrowth(Int64 growth) { growth_ = growth > 0 ? growth : 1; }

    // Releases the block; the growth stays.
    void Release() {
        HostFree(data_);
        count_ = capacity_ = fill_ = 0;
    }

    // Hands the block (null when nothing was ever stored) to the caller, who releases it
    // with HostFree; the buffer is left empty.
    T* TakeArray() {
        T* taken = data_;
        data_ = nullptr;
        count_ = capacity_ = fill_ = 0;
        return taken;
    }

  private:
    Bool Enlarge() {
        constexpr Int64 kMax = std::numeric_limits<Int64>::max();
        constexpr Int64 kSize = static_cast<Int64>(sizeof(T));
        const Int64 g = growth_;
        growth_ = g > kMax / 2 ? kMax : 2 * g;
        // A byte size past 64 bits is refused here rather than handed wrapped to the host.
        if (g > kMax / kSize) return false;
        void* block = HostRealloc(data_, g * kSize, "autobuffer", 48);
        if (!block) return false;
        data_ = static_cast<T*>(block);
        capacity_ = g;
        return true;
    }

    T* data_ = nullptr;
    Int64 count_ = 0;
    Int64 capacity_ = 0;
    Int64 fill_ = 0;  // always equal to count_
    Int64 growth_;
};

// SPDX-License-Identifier: MIT
#pragma once
// Host memory: tagged allocations (source file name and line, for diagnostics), and the
// host's growable array. Every call may be refused; the caller sees null or false.

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "host_access.h"

inline void* HostAlloc(Int64 bytes, const char* file, Int32 line) {
    return Host().memory.alloc(bytes, false, file, line);
}
inline void* HostAllocClear(Int64 bytes, const char* file, Int32 line) {
    return Host().memory.alloc(bytes, true, file, line);
}
// On refusal null comes back and the old block stays as it was.
inline void* HostRealloc(void* p, Int64 bytes, const char* file, Int32 line) {
    return Host().memory.realloc(p, bytes, file, line);
}
// Releases a host block (null is fine) and clears the caller's pointer.
template <class T>
inline void HostFree(T*& p) {
    Host().memory.release(const_cast<std::remove_const_t<T>*>(p));
    p = nullptr;
}

// The module's global allocation (its operator new and delete use the same pair).
void* ModuleGlobalAlloc(Int64 bytes);  // cleared host memory, or null
void ModuleGlobalFree(void* p);

// Growable array of fixed-size elements in host memory. Elements are moved bit for bit
// when the block grows, so T must be trivially relocatable. New elements are
// value-initialised; removed ones are destroyed. A refused enlargement leaves the array
// as it was and reports false.
template <class T>
class GeDynamicArray {
  public:
    explicit GeDynamicArray(Int32 block = 16) : block_(block > 0 ? block : 1) {}
    ~GeDynamicArray() { FreeArray(); }
    GeDynamicArray(const GeDynamicArray&) = delete;
    GeDynamicArray& operator=(const GeDynamicArray&) = delete;

    Int32 GetCount() const { return count_; }
    Int32 GetCapacity() const { return capacity_; }
    Int32 GetBlock() const { return block_; }
    void SetBlock(Int32 block) { block_ = block > 0 ? block : 1; }
    T* GetArray() { return data_; }
    const T* GetArray() const { return data_; }
    T& operator[](Int32 i) { return data_[i]; }
    const T& operator[](Int32 i) const { return data_[i]; }

    // Appends a value-initialised element; null when the array cannot grow.
    T* Append() {
        if (!Reserve(count_ + 1)) return nullptr;
        T* e = new (&data_[count_]) T();
        ++count_;
        return e;
    }
    Bool Push(const T& value) {
        if (!Reserve(count_ + 1)) return false;
        new (&data_[count_]) T(value);
        ++count_;
        return true;
    }
    Bool Insert(const T& value, Int32 at) {
        if (at < 0 || at > count_ || !Reserve(count_ + 1)) return false;
        std::memmove(static_cast<void*>(&data_[at + 1]), static_cast<const void*>(&data_[at]),
                     sizeof(T) * static_cast<size_t>(count_ - at));
        new (&data_[at]) T(value);
        ++count_;
        return true;
    }
    // Grows with value-initialised elements or shrinks, destroying the removed ones.
    Bool SetCount(Int32 n) {
        if (n < 0) n = 0;
        if (n > count_) {
            if (!Reserve(n)) return false;
            for (Int32 i = count_; i < n; ++i) new (&data_[i]) T();
        } else {
            for (Int32 i = n; i < count_; ++i) data_[i].~T();
        }
        count_ = n;
        if (n == 0) Release();
        return true;
    }
    void FreeArray() { SetCount(0); }

    // Makes room for n elements without adding any: the capacity becomes the smallest
    // multiple of the block that holds them. False, and nothing changed, when refused.
    Bool Reserve(Int32 n) {
        if (n <= capacity_) return true;
        Int64 cap = (static_cast<Int64>(n) + block_ - 1) / block_ * block_;
        if (cap > 0x7fffffff) return false;
        void* p = HostRealloc(data_, cap * static_cast<Int64>(sizeof(T)), "dynarray", 1);
        if (!p) return false;
        data_ = static_cast<T*>(p);
        capacity_ = static_cast<Int32>(cap);
        return true;
    }

  private:
    // An empty array never calls the host, so one may outlive it (module-wide arrays).
    void Release() {
        if (data_) HostFree(data_);
        capacity_ = 0;
    }

    T* data_ = nullptr;
    Int32 count_ = 0;
    Int32 capacity_ = 0;
    Int32 block_;
};

// SPDX-License-Identifier: MIT
#pragma once
// Basic value types shared by the host and its plug-in modules. Plain records only:
// these cross the module boundary bit for bit.

#include <cstdint>

using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using Float = double;  // the host's "real" is 64-bit
using Float32 = float;
using Float64 = double;
using Bool = bool;
using UChar = unsigned char;

struct Vector {
    Float x = 0.0, y = 0.0, z = 0.0;
    constexpr Vector() = default;
    constexpr Vector(Float ax, Float ay, Float az) : x(ax), y(ay), z(az) {}
    constexpr explicit Vector(Float v) : x(v), y(v), z(v) {}
    constexpr Vector operator+(const Vector& o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector operator-(const Vector& o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vector operator*(Float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vector&) const = default;
};

// Offset first, then the three axes (the scene file keeps this order).
struct Matrix {
    Vector off{0, 0, 0};
    Vector v1{1, 0, 0};
    Vector v2{0, 1, 0};
    Vector v3{0, 0, 1};
    constexpr bool operator==(const Matrix&) const = default;
};

// One level of a description id; the first level's id is the parameter id.
struct DescLevel {
    Int32 id = 0;
    Int32 dtype = 0;
    Int32 creator = 0;
};

struct DescID {
    Int32 depth = 0;
    DescLevel level[3] = {};
    constexpr DescID() = default;
    constexpr explicit DescID(Int32 id) : depth(1) { level[0].id = id; }
    constexpr const DescLevel& operator[](Int32 i) const { return level[i]; }
    constexpr bool operator==(const DescID& o) const {
        if (depth != o.depth) return false;
        for (Int32 i = 0; i < depth && i < 3; ++i)
            if (level[i].id != o.level[i].id) return false;
        return true;
    }
};

// Value kinds of containers and parameter variants.
enum class ValueType : Int32 {
    None = 0,
    Int32 = 15,
    Float = 19,
    Vector = 23,
    Bool = 400,
    String = 130,
    Link = 133,
    Container = 1,
    CustomData = 1000,  // a library's value, with its custom data type
};

// Message ids the host and the module's plug-ins use.
enum : Int32 {
    MSG_DESCRIPTION_COMMAND = 18,      // data: DescriptionCommand*
    MSG_DESCRIPTION_CHECKUPDATE = 19,  // data: DescriptionCheckUpdate*
    MSG_MENUPREPARE = 22,              // data: BaseDocument*
    MSG_UPDATE = 5,
    EVMSG_CHANGE = 604,
};

// Undo step types.
enum : Int32 {
    UNDOTYPE_CHANGE = 40,
    UNDOTYPE_NEW = 44,
};

// Description flags: bit 2 marks a description already loaded.
enum : Int32 { DESCFLAGS_DESC_LOADED = 2 };
// Entry of a description parameter container: hide the parameter.
enum : Int32 { DESC_HIDE = 15 };

// Host object types the module creates or looks for.
enum : Int32 {
    Opolygon = 5100,
    Ospline = 5101,
    Ocamera = 5103,
    Onull = 5140,
    Olight = 5102,
    Ofloor = 5168,
    Obase = 5155,
    Tpoint = 5600,
    Tsegment = 5672,
    Tvertexmap = 5682,
    Tprotection = 5629,
};

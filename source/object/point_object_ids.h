// SPDX-License-Identifier: MIT
#pragma once
// Ids of the point-cloud object: its plug-in id, its parameters, the messages the module's
// own plug-ins exchange with it, and the record of the two point queries.

#include "api/host_types.h"

inline constexpr Int32 ID_POINT_OBJECT = 1037074;
inline constexpr Int32 ID_VOXEL_POST = 1037077;
inline constexpr Int32 VOXEL_SOURCE = 1003;  // the voxel post's link to its source object

// Parameters of the object's container.
enum : Int32 {
    PCLOUD_FRACTION = 1000,
    PCLOUD_RESERVED_1001 = 1001,
    PCLOUD_LOAD_TEXT = 1002,
    PCLOUD_LOAD_FILE = 1003,
    PCLOUD_RECORD_MODE = 1004,
    PCLOUD_PARTICLE_GROUP = 1005,
    PCLOUD_POINT_SIZE = 1006,
    PCLOUD_OUTPUT_MODE = 1007,
    PCLOUD_SIZE = 1009,
    PCLOUD_SEGMENT_LENGTH = 1010,
    PCLOUD_RESERVED_1011 = 1011,
    PCLOUD_RECORD_BUTTON_1 = 1012,
    PCLOUD_RECORD_BUTTON_2 = 1013,
    PCLOUD_RECORD_ONCE = 1014,
    PCLOUD_EXPORT_ASC = 1015,
    PCLOUD_RESERVED_1016 = 1016,
    PCLOUD_THINNING = 1100,
    PCLOUD_MAX_MILLIONS = 1181,
    PCLOUD_LOAD_NTH = 1182,
    PCLOUD_COLOR_MODE = 1201,
    PCLOUD_COLOR_INVERT = 1202,
    PCLOUD_INFO_TOTAL = 1301,
    PCLOUD_INFO_SHOWN = 1302,
    PCLOUD_INFO_BLOCKS = 1303,
    PCLOUD_FALLOFF_POS = 1501,
    PCLOUD_FALLOFF_ROT = 1502,
    PCLOUD_FALLOFF_RADIUS = 1504,
    PCLOUD_FALLOFF_ACTION = 1505,
    PCLOUD_FALLOFF_TYPE = 1506,
    PCLOUD_FALLOFF_POWER = 1507,
    PCLOUD_LOAD_FOLDER = 1600,
    PCLOUD_EPSG = 1601,
    PCLOUD_GEO_NORTH = 1603,
    PCLOUD_GEO_SOUTH = 1604,
    PCLOUD_GEO_WEST = 1605,
    PCLOUD_GEO_EAST = 1606,
    PCLOUD_GEO_CENTER = 1607,
    PCLOUD_GEO_WIDTH = 1608,
    PCLOUD_MO_MIN = 1801,
    PCLOUD_MO_MAX = 1802,
    PCLOUD_MO_SCALE = 1803,
};

// Messages between the module's plug-ins and the object.
enum : Int32 {
    MSG_GET_POINT_COLORS = 1037608,     // data: PointArrayQuery*
    MSG_GET_POINT_POSITIONS = 1037609,  // data: PointArrayQuery*
    MSG_POINTS_RECORDED = 1037073,      // data: PointBatch*, still the sender's
};

// The answer to a point query. The requester sets count 0 and points null, and uses the
// answer only when count is above 0 and points is not null; it then releases points with
// HostFree.
struct PointArrayQuery {
    Int32 count = 0;
    Vector* points = nullptr;
};

// SPDX-License-Identifier: MIT
// One include, named by the build, compiled with the include folders of the target it checks.
#include BRUMOVIS_CHECKED_INCLUDE

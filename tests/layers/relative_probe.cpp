// SPDX-License-Identifier: MIT
// A breach no include folder shows: a module header reached by a path relative to this file.
// Built with the command's include folders; its layer check must report the header.
#include "../../source/module_version.h"

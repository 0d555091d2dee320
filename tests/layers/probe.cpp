// SPDX-License-Identifier: MIT
// The source of the breach controls' copies of a target: only their settings are checked, so
// they are never built.

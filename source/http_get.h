// SPDX-License-Identifier: MIT
#pragma once
// HttpGet: the module's one way onto the network, a synchronous GET of a text.

#include "api/host_types.h"

// The body of url as a new zero-terminated text when the final response has status 200
// (an empty body gives one zero byte), else null. Redirects are followed only to the same
// scheme, host and port as url; one anywhere else gives null, and nothing is sent there. The text
// is in the module's global allocation; the caller releases it with ModuleGlobalFree. Blocks the
// calling thread for at most the client's total time-out.
char* HttpGet(const char* url);

// Time-outs for every later fetch, in milliseconds; 0 keeps the client's own (10 s to
// connect, 30 s in all). Only tests shorten them.
struct HttpTimeouts {
    Int32 connectMs = 0;
    Int32 totalMs = 0;
};
void SetHttpTimeouts(const HttpTimeouts& timeouts);

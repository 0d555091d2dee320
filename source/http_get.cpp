// SPDX-License-Identifier: MIT
#include "http_get.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "http/ck_http.h"
#include "module_version.h"
#include "sdk/memory.h"

namespace {

HttpTimeouts g_timeouts;

char* CopyText(const char* text) {
    size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(ModuleGlobalAlloc(static_cast<Int64>(length) + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

}  // namespace

void SetHttpTimeouts(const HttpTimeouts& timeouts) {
    g_timeouts = timeouts;
}

char* HttpGet(const char* url) {
    // The module's global new; it may refuse.
    CkHttp* http = new (std::nothrow) CkHttp;
    if (!http) return nullptr;
    char agent[64];
    std::snprintf(agent, sizeof agent, "Brumovis/%s", kModuleVersion);
    http->put_UserAgent(agent);
    http->put_ConnectTimeoutMs(g_timeouts.connectMs);
    http->put_TotalTimeoutMs(g_timeouts.totalMs);
    // A redirect is followed only within the service asked: the update service's link request
    // carries the customer's order reference, which must reach no other host or port, nor
    // go from https to plain http; the geometry service has no need to leave itself either.
    http->put_Redirects(CkHttp::Redirects::kSameService);
    const char* body = http->QuickGetStr(url);
    char* copy = body && http->get_LastStatus() == 200 ? CopyText(body) : nullptr;
    delete http;  // frees the body it handed out
    return copy;
}

// SPDX-License-Identifier: MIT
#pragma once
// CkHttp: one synchronous HTTP(S) GET at a time, under the networking kit's names. It
// follows at most 5 redirects (http and https only; or only within the requested service),
// verifies TLS peers and host names, uses no proxy, and gives up after 10 s without a
// connection, after 30 s in all, or once the body passes 1 MiB. Nothing it does throws.

#include <cstddef>

class CkHttp {
  public:
    static constexpr size_t kMaxBodyBytes = size_t{1} << 20;
    static constexpr int kMaxRedirects = 5;
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kDefaultTotalTimeoutMs = 30000;

    CkHttp() noexcept;
    ~CkHttp();
    CkHttp(const CkHttp&) = delete;
    CkHttp& operator=(const CkHttp&) = delete;

    // Which redirects QuickGetStr follows: any to an http or https address (the default),
    // or only those within the requested URL's service, that is to the same scheme, host
    // and port (so never from https to http, nor to another host or port).
    enum class Redirects { kAnyHttp, kSameService };

    // GETs url and returns the body of the final response, whatever its status, as a
    // zero-terminated text owned by this client: valid until the next call or until the
    // client is destroyed. Null when no complete response arrived (no connection, a
    // time-out, a TLS failure, a redirect it may not follow or too many, a body past the cap).
    const char* QuickGetStr(const char* url) noexcept;
    // Status code of the last response; 0 when none arrived.
    int get_LastStatus() const noexcept { return lastStatus_; }
    // Why the last request gave no response, in libcurl's words; empty after a response.
    const char* lastErrorText() const noexcept { return error_; }

    // The User-Agent header; null or empty sends none (the default).
    void put_UserAgent(const char* agent) noexcept;
    // Time-outs in milliseconds; a value of 0 or less restores the default.
    void put_ConnectTimeoutMs(int ms) noexcept;
    void put_TotalTimeoutMs(int ms) noexcept;
    void put_Redirects(Redirects which) noexcept { redirects_ = which; }

    // Whether two absolute http or https URLs name the same service: the same scheme, host
    // (in any case) and port (the scheme's own when none is given).
    static bool SameService(const char* url, const char* other) noexcept;

  private:
    // libcurl hands the body over in pieces; false once it passes the cap or memory runs out.
    static size_t ReceiveBody(char* data, size_t size, size_t count, void* self) noexcept;
    // One request of url within the time left; the libcurl result.
    int Perform(const char* url, long timeLeftMs) noexcept;
    bool AppendBody(const char* data, size_t bytes) noexcept;
    bool TerminateBody() noexcept;
    // Keeps why the request gave no response and answers null.
    const char* Failed(const char* why) noexcept;

    void* easy_ = nullptr;  // the libcurl easy handle; null when libcurl refused one
    char* body_ = nullptr;  // C allocation: nothing here may throw through libcurl
    size_t bodySize_ = 0;
    size_t bodyCapacity_ = 0;
    int lastStatus_ = 0;
    int totalTimeoutMs_ = kDefaultTotalTimeoutMs;
    Redirects redirects_ = Redirects::kAnyHttp;
    char error_[256] = {};  // libcurl's error buffer (CURL_ERROR_SIZE bytes)
};

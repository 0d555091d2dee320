// SPDX-License-Identifier: MIT
#include "http/ck_http.h"

#include <curl/curl.h>
#include <strings.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

void SetDefaults(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // a host process keeps its own signal handlers
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl follows no redirect itself: QuickGetStr judges each one before it goes there.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(CkHttp::kDefaultConnectTimeoutMs));
    // Refuses a declared length past the cap before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(CkHttp::kMaxBodyBytes));
}

// The scheme, host and port of an absolute URL as libcurl reads it, the scheme's own port
// when none is given; nothing when it cannot be read.
class Service {
  public:
    explicit Service(const char* url) noexcept {
        CURLU* parts = curl_url();
        read_ = parts && url && curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK &&
                curl_url_get(parts, CURLUPART_SCHEME, &scheme_, 0) == CURLUE_OK &&
                curl_url_get(parts, CURLUPART_HOST, &host_, 0) == CURLUE_OK &&
                curl_url_get(parts, CURLUPART_PORT, &port_, CURLU_DEFAULT_PORT) == CURLUE_OK;
        curl_url_cleanup(parts);
    }
    ~Service() {
        curl_free(scheme_);
        curl_free(host_);
        curl_free(port_);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    bool Web() const {
        return read_ && (strcasecmp(scheme_, "http") == 0 || strcasecmp(scheme_, "https") == 0);
    }
    bool operator==(const Service& o) const {
        return read_ && o.read_ && strcasecmp(scheme_, o.scheme_) == 0 &&
               strcasecmp(host_, o.host_) == 0 && std::strcmp(port_, o.port_) == 0;
    }

  private:
    bool read_ = false;
    char* scheme_ = nullptr;
    char* host_ = nullptr;
    char* port_ = nullptr;
};

}  // namespace

CkHttp::CkHttp() noexcept : easy_(curl_easy_init()) {
    if (!easy_) return;
    SetDefaults(Easy(easy_));
    curl_easy_setopt(Easy(easy_), CURLOPT_WRITEFUNCTION, &CkHttp::ReceiveBody);
    curl_easy_setopt(Easy(easy_), CURLOPT_WRITEDATA, this);
    static_assert(sizeof error_ >= CURL_ERROR_SIZE);
    curl_easy_setopt(Easy(easy_), CURLOPT_ERRORBUFFER, error_);
}

CkHttp::~CkHttp() {
    if (easy_) curl_easy_cleanup(Easy(easy_));
    std::free(body_);
}

bool CkHttp::SameService(const char* url, const char* other) noexcept {
    return Service(url) == Service(other);
}

int CkHttp::Perform(const char* url, long timeLeftMs) noexcept {
    bodySize_ = 0;                                    // a redirect's own body is not kept
    curl_easy_setopt(Easy(easy_), CURLOPT_URL, url);  // copied: url may be libcurl's own text
    curl_easy_setopt(Easy(easy_), CURLOPT_TIMEOUT_MS, timeLeftMs);
    CURLcode result = curl_easy_perform(Easy(easy_));
    long status = 0;
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status);
    lastStatus_ = static_cast<int>(status);
    if (result != CURLE_OK && !error_[0])
        std::snprintf(error_, sizeof error_, "%s", curl_easy_strerror(result));
    return result;
}

const char* CkHttp::QuickGetStr(const char* url) noexcept {
    using Clock = std::chrono::steady_clock;
    lastStatus_ = 0;
    bodySize_ = 0;
    error_[0] = 0;
    if (!easy_ || !url) return nullptr;
    // The total time-out holds for the request and its redirects together.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(totalTimeoutMs_);
    const char* next = url;
    for (int redirects = 0;; ++redirects) {
        long left = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
        if (left <= 0) return Failed("Timeout was reached");
        if (Perform(next, left) != CURLE_OK) return nullptr;
        char* location = nullptr;  // libcurl's, valid until the next request
        curl_easy_getinfo(Easy(easy_), CURLINFO_REDIRECT_URL, &location);
        if (!location) break;
        if (redirects == kMaxRedirects) return Failed("Number of redirects hit maximum amount");
        bool allowed = redirects_ == Redirects::kSameService ? SameService(url, location)
                                                             : Service(location).Web();
        if (!allowed) return Failed("a redirect to another service was not followed");
        next = location;
    }
    return TerminateBody() ? body_ : Failed("out of memory");
}

const char* CkHttp::Failed(const char* why) noexcept {
    std::snprintf(error_, sizeof error_, "%s", why);
    return nullptr;
}

void CkHttp::put_UserAgent(const char* agent) noexcept {
    if (!easy_) return;
    // libcurl keeps its own copy of the text.
    curl_easy_setopt(Easy(easy_), CURLOPT_USERAGENT, agent && *agent ? agent : nullptr);
}

void CkHttp::put_ConnectTimeoutMs(int ms) noexcept {
    if (easy_)
        curl_easy_setopt(Easy(easy_), CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(ms > 0 ? ms : kDefaultConnectTimeoutMs));
}

void CkHttp::put_TotalTimeoutMs(int ms) noexcept {
    totalTimeoutMs_ = ms > 0 ? ms : kDefaultTotalTimeoutMs;
}

size_t CkHttp::ReceiveBody(char* data, size_t size, size_t count, void* self) noexcept {
    size_t bytes = size * count;
    // Any count other than the one handed in makes libcurl stop with an error.
    return static_cast<CkHttp*>(self)->AppendBody(data, bytes) ? bytes : 0;
}

bool CkHttp::AppendBody(const char* data, size_t bytes) noexcept {
    if (bytes > kMaxBodyBytes - bodySize_) return false;
    // One byte more than the body for its terminating zero.
    size_t need = bodySize_ + bytes + 1;
    if (need > bodyCapacity_) {
        size_t capacity = bodyCapacity_ ? bodyCapacity_ : 4096;
        while (capacity < need) capacity *= 2;
        void* grown = std::realloc(body_, capacity);
        if (!grown) return false;
        body_ = static_cast<char*>(grown);
        bodyCapacity_ = capacity;
    }
    std::memcpy(body_ + bodySize_, data, bytes);
    bodySize_ += bytes;
    return true;
}

bool CkHttp::TerminateBody() noexcept {
    if (!AppendBody("", 0)) return false;  // makes room for the zero, also for an empty body
    body_[bodySize_] = 0;
    return true;
}

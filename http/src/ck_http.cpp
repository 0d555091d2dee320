// SPDX-License-Identifier: MIT
#include "http/ck_http.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr long kMaxRedirects = 5;

CURL* Easy(void* handle) {
    return static_cast<CURL*>(handle);
}

void SetDefaults(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);  // a host process keeps its own signal handlers
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty proxy also keeps libcurl from taking one from the environment.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(CkHttp::kDefaultConnectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(CkHttp::kDefaultTotalTimeoutMs));
    // Refuses a declared length past the cap before any of the body is read.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(CkHttp::kMaxBodyBytes));
}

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

const char* CkHttp::QuickGetStr(const char* url) noexcept {
    lastStatus_ = 0;
    bodySize_ = 0;
    error_[0] = 0;
    if (!easy_ || !url) return nullptr;
    curl_easy_setopt(Easy(easy_), CURLOPT_URL, url);
    CURLcode result = curl_easy_perform(Easy(easy_));
    long status = 0;
    curl_easy_getinfo(Easy(easy_), CURLINFO_RESPONSE_CODE, &status);
    lastStatus_ = static_cast<int>(status);
    if (result == CURLE_OK && TerminateBody()) return body_;
    if (!error_[0])
        std::snprintf(error_, sizeof error_, "%s",
                      result == CURLE_OK ? "out of memory" : curl_easy_strerror(result));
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
    if (easy_)
        curl_easy_setopt(Easy(easy_), CURLOPT_TIMEOUT_MS,
                         static_cast<long>(ms > 0 ? ms : kDefaultTotalTimeoutMs));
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

// SPDX-License-Identifier: MIT
#include "update_service.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "http/ck_http.h"

namespace app {
namespace {

// The service's page that the update check asks, below the address the preferences hold.
constexpr char kUpdatePage[] = "php/send/mail/update.php";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

const std::chrono::milliseconds kUpdateCheckTime{CkHttp::kDefaultTotalTimeoutMs};

ServiceAnswer AskUpdateServiceAgain(const std::string& address, std::chrono::milliseconds spent) {
    ServiceAnswer answer;
    const std::chrono::milliseconds left = kUpdateCheckTime - spent;
    if (left.count() <= 0) {
        answer.failure =
            "it gave no answer within " + std::to_string(kUpdateCheckTime.count() / 1000) + " s";
        return answer;
    }
    const bool slash = !address.empty() && address.back() == '/';
    const std::string url = address + (slash ? "" : "/") + kUpdatePage;
    CkHttp http;
    // Redirects as the module's own request takes them, so that the answer is the one it met.
    http.put_Redirects(CkHttp::Redirects::kSameService);
    const int ms = static_cast<int>(left.count());
    http.put_TotalTimeoutMs(ms);
    http.put_ConnectTimeoutMs(std::min(ms, CkHttp::kDefaultConnectTimeoutMs));
    const char* body = http.QuickGetStr(url.c_str());
    answer.reached = body != nullptr;
    answer.status = http.get_LastStatus();
    if (body)
        answer.body = body;
    else
        answer.failure = http.lastErrorText();
    return answer;
}

bool IsVersionNumber(const std::string& reply) {
    const char* p = reply.data();
    const char* end = p + reply.size();
    while (p < end && IsSpace(*p)) ++p;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    const char* digit = p < end && *p == '.' ? p + 1 : p;
    if (digit >= end || !IsDigit(*digit)) return false;
    // The longest number there; one too large or too small for a real cannot be compared.
    double value = 0;
    if (std::from_chars(p, end, value).ec != std::errc()) return false;
    const double hundredths = std::trunc((negative ? -value : value) * 100.0);
    return hundredths >= -2147483648.0 && hundredths <= 2147483647.0;
}

}  // namespace app

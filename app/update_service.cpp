// SPDX-License-Identifier: MIT
#include "update_service.h"

#include <cctype>

#include "http/ck_http.h"

namespace app {
namespace {

// The service's page that the update check asks, below the address the preferences hold.
constexpr char kUpdatePage[] = "php/send/mail/update.php";

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

ServiceAnswer AskUpdateService(const std::string& address) {
    const bool slash = !address.empty() && address.back() == '/';
    const std::string url = address + (slash ? "" : "/") + kUpdatePage;
    CkHttp http;
    // Redirects as the module's own request takes them, so that the answer is the one it met.
    http.put_Redirects(CkHttp::Redirects::kSameService);
    ServiceAnswer answer;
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
    std::size_t i = 0;
    while (i < reply.size() && std::isspace(static_cast<unsigned char>(reply[i]))) ++i;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) ++i;
    if (i < reply.size() && reply[i] == '.') ++i;
    return i < reply.size() && IsDigit(reply[i]);
}

}  // namespace app

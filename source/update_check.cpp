// SPDX-License-Identifier: MIT
#include "update_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "brumovis_prefs.h"
#include "http_get.h"
#include "module_version.h"
#include "percent_encode.h"
#include "prefs_ids.h"
#include "sdk/container.h"
#include "sdk/feedback.h"
#include "sdk/memory.h"
#include "service_address.h"

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* SkipDigits(const char* p) {
    while (IsDigit(*p)) ++p;
    return p;
}

// The end of the longest number at p: sign, digits with an optional point, exponent.
// p itself when there is none.
const char* NumberEnd(const char* p) {
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    const char* digits = p;
    p = SkipDigits(p);
    bool any = p != digits;
    if (*p == '.') {
        const char* fraction = p + 1;
        const char* end = SkipDigits(fraction);
        any = any || end != fraction;
        if (any) p = end;
    }
    if (!any) return start;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (IsDigit(*e)) p = SkipDigits(e);
    }
    return p;
}

// The exponent after an 'e' at p, capped far past any real's range (and so free of
// overflow); 0 when there is none.
long long ExponentAt(const char* p, const char* end) {
    if (p == end || (*p != 'e' && *p != 'E')) return 0;
    const bool negative = *++p == '-';
    if (*p == '+' || *p == '-') ++p;
    long long exponent = 0;
    for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1000000000LL);
    return negative ? -exponent : exponent;
}

// Whether an unsigned number [first, end) that a real cannot hold is too large for one rather
// than too small: the power of ten of its first significant digit, plus its exponent, is not
// negative.
bool PastTheLargest(const char* first, const char* end) {
    const char* whole = first;
    while (*whole == '0') ++whole;
    const char* p = SkipDigits(whole);
    long long power = p - whole - 1;
    if (p == whole && *p == '.') {
        const char* zeros = p + 1;
        p = zeros;
        while (*p == '0') ++p;
        power = -(p - zeros) - 1;
    }
    while (p < end && *p != 'e' && *p != 'E') ++p;
    return power + ExponentAt(p, end) >= 0;
}

Float ReadDecimal(const char* text) {
    while (IsSpace(*text)) ++text;
    const char* end = NumberEnd(text);
    if (end == text) return 0.0;
    bool negative = *text == '-';
    const char* first = *text == '+' || *text == '-' ? text + 1 : text;
    Float value = 0.0;
    auto [stop, ec] = std::from_chars(first, end, value);
    // As strtod gives it: the largest value past the top, 0 below the bottom.
    if (ec == std::errc::result_out_of_range)
        value = PastTheLargest(first, end) ? HUGE_VAL : 0.0;
    else if (ec != std::errc() || stop != end)
        return 0.0;
    return negative ? -value : value;
}

Int32 Hundredths(Float value) {
    Float scaled = std::trunc(value * 100.0);
    if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0)) return INT32_MIN;
    return static_cast<Int32>(scaled);
}

// A fetch of address; the reply in the module's global allocation, or null.
char* Fetch(const String& address) {
    char* url = address.GetCStringCopy();
    if (!url) return nullptr;
    char* body = HttpGet(url);
    HostFree(url);
    return body;
}

void RequestDownloadLink(const String& updateAddress, const String& reference) {
    String link = updateAddress + MakeQueryPair(String("reference_no"), reference, true) +
                  MakeQueryPair(String("product_id"), String(kProductNumber), false);
    char* url = link.GetCStringCopy();
    if (!url) return;
    char* body = HttpGet(url);
    HostFree(url);
    MessageDialog(String(body ? kEmailSentText : kEmailFailedText));
    ModuleGlobalFree(body);  // read only for whether it came
}

// The address of the service's one page: the stored address and the fixed path.
String UpdateAddress(const String& service) {
    Int32 length = service.GetLength();
    bool slash = length > 0 && service.c_str()[length - 1] == '/';
    return service + String(slash ? "" : "/") + String(kUpdatePath);
}

}  // namespace

String ReadOrderReference() {
    BaseContainer* prefs = GetPrefsContainer();
    return prefs ? prefs->GetString(PREFS_ORDER_REFERENCE) : String();
}

String UpdateServiceAddress() {
    return ServiceAddress(PREFS_UPDATE_SERVICE, kDefaultUpdateService);
}

String MakeQueryPair(const String& key, const String& value, Bool first) {
    // Encoded, so that the customer's text cannot add or replace a parameter.
    return String(first ? "?" : "&") + PercentEncode(key) + String("=") + PercentEncode(value);
}

Int32 VersionHundredths(const char* reply) {
    return Hundredths(ReadDecimal(reply ? reply : ""));
}

Bool IsNewerVersion(const char* reply) {
    // Compared as 32-bit floats, as the versions always were.
    return static_cast<float>(VersionHundredths(reply)) >
           static_cast<float>(VersionHundredths(kModuleVersion));
}

String ShownReply(const String& reply) {
    std::string shown;
    const char* text = reply.c_str();
    Int32 length = reply.GetLength();
    for (Int32 i = 0; i < length && i < kShownReplyLength; ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        bool plain = (c >= 0x20 && c < 0x7f) || c == '\n' || c == '\t';
        shown += plain ? static_cast<char>(c) : '?';
    }
    if (length > kShownReplyLength) shown += "...";
    return String(shown.c_str(), static_cast<Int64>(shown.size()));
}

void CheckForUpdate() {
    String service = UpdateServiceAddress();
    if (!service.Content()) {
        MessageDialog(String(kUpdateCheckOffText));
        return;
    }
    String reference = ReadOrderReference();
    if (!reference.Content()) return;
    String address = UpdateAddress(service);
    char* reply = Fetch(address);
    if (!reply) return;
    if (!IsNewerVersion(reply)) {
        MessageDialog(String(kLatestVersionText));
    } else if (QuestionDialog(String(kDownloadQuestion) + ShownReply(String(reply)))) {
        RequestDownloadLink(address, reference);
    }
    ModuleGlobalFree(reply);
}

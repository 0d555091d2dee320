// SPDX-License-Identifier: MIT
#include "update_verdict.h"

#include "terminal_text.h"
#include "update_service.h"

namespace app {
namespace {

// What the page's dialogs say of the check, as a person reads them.
constexpr char kLatestVersionText[] = "You already have the latest version of Brumovis";
constexpr char kEmailFailedText[] = "There was a problem sending the email";
constexpr char kMessage[] = "message: ";
// Characters of a service's answer that a complaint shows at most.
constexpr std::size_t kShownAnswer = 60;

// Why the module's version query gave no verdict, or why its "latest version" rests on an
// answer that is no version number it can compare; empty when the verdict stands.
std::string WhyNoVerdict(const CheckPress& press, bool latest) {
    const ServiceAnswer answer = AskUpdateServiceAgain(press.address, press.spent);
    if (!answer.reached) return "the update service could not be reached: " + answer.failure;
    if (answer.status != 200)
        return "the update service answered with an error status: " + std::to_string(answer.status);
    if (!IsVersionNumber(answer.body)) {
        const bool cut = answer.body.size() > kShownAnswer;
        return "the update service's answer was not a version number: \"" +
               answer.body.substr(0, kShownAnswer) + (cut ? "...\"" : "\"");
    }
    if (latest) return {};
    return "the update service gave the check no answer";  // it answers now
}

}  // namespace

void CheckDialogs::Add(const std::string& text, std::optional<bool> answer) {
    lines_.push_back((answer ? "question: " : kMessage) + Escaped(text));
    if (!answer) {
        messages_.push_back(text);
        return;
    }
    lines_.push_back(std::string("answer: ") + (*answer ? "yes" : "no"));
    question_ = true;
    answeredYes_ = *answer;
}

bool CheckDialogs::Latest() const {
    return !messages_.empty() && messages_.front() == kLatestVersionText;
}

bool CheckDialogs::EmailNotSent() const {
    return answeredYes_ && (messages_.empty() || messages_.back().rfind(kEmailFailedText, 0) == 0);
}

std::vector<std::string> CheckDialogs::Lines(bool failed) const {
    if (!failed) return lines_;
    std::vector<std::string> shown;
    for (const std::string& line : lines_)
        if (line != std::string(kMessage) + kLatestVersionText) shown.push_back(line);
    return shown;
}

std::string WhyCheckFailed(const CheckPress& press, const CheckDialogs& dialogs) {
    if (press.address.empty()) return {};
    if (!press.referenceSet)
        return "no order reference is set, so the check asked nothing (set PREFS_ORDER_REFERENCE "
               "with brumovis prefs --set, or give --reference)";
    // Sent again, the link request could send a second e-mail: its failure is not looked into.
    if (dialogs.Question())
        return dialogs.EmailNotSent()
                   ? "the e-mail with the download link was not sent: the request for it got no "
                     "successful answer (none at all, an error status, or a redirect to another "
                     "service, which is not followed)"
                   : "";
    // No question: the version query met no answer the module took for a newer version.
    if (dialogs.Any() && !dialogs.Latest()) return {};
    return WhyNoVerdict(press, dialogs.Latest());
}

}  // namespace app

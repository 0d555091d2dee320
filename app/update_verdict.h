// SPDX-License-Identifier: MIT
#pragma once
// What one press of the preferences page's update check came to: the dialogs the module
// showed, and whether they stand or why the check failed, in brumovis's own words.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace app {

// The dialogs of one press, in the order they were shown.
class CheckDialogs {
  public:
    // One dialog as the host shows it; a question comes with its answer.
    void Add(const std::string& text, std::optional<bool> answer);

    bool Any() const { return !lines_.empty(); }
    bool Question() const { return question_; }
    // Whether the first message says that the version is the latest.
    bool Latest() const;
    // Whether the check's last word is that the e-mail with the download link was not sent.
    bool EmailNotSent() const;
    // Each dialog on a line of its own, whatever a service's reply in it holds: all of them for
    // a check that stands; for one that failed, all but a "latest version", which rests on an
    // answer that gave no verdict.
    std::vector<std::string> Lines(bool failed) const;

  private:
    bool question_ = false;
    bool answeredYes_ = false;
    std::vector<std::string> messages_;
    std::vector<std::string> lines_;
};

// The press as brumovis saw it: the service address and whether an order reference was set,
// as the page held them, and what the module's requests took of the check's time.
struct CheckPress {
    std::string address;
    bool referenceSet = false;
    std::chrono::milliseconds spent{0};
};

// Why the check failed; empty when its outcome stands, or when the check is off (no address),
// which its dialog says. A check that showed no dialog, or whose "latest version" rests on an
// answer that is not a version number, is told apart by asking the service once more; the
// request that carries the order reference is never sent again.
std::string WhyCheckFailed(const CheckPress& press, const CheckDialogs& dialogs);

}  // namespace app

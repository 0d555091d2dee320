// SPDX-License-Identifier: MIT
#pragma once
// Everything the module tells the user, recorded for tests, and the script that answers
// its dialogs. A listener sees console lines and status changes as they happen.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace headless {

struct StatusEvent {
    enum class Kind { Text, Percent, Spin, Clear } kind;
    std::string text;
    int percent = 0;
};

struct FileRequest {
    int type = 0;
    int flags = 0;  // 0 load, 1 save, 2 folder
    std::string title;
    std::optional<std::string> forceSuffix;
};

class Feedback {
  public:
    // Console lines, one per print.
    std::vector<std::string> console;
    // Every status-bar call in order, and the bar's current state.
    std::vector<StatusEvent> status;
    std::string statusText;
    int statusPercent = -1;              // -1: no bar
    std::vector<std::string> messages;   // message dialogs
    std::vector<std::string> questions;  // yes/no dialogs
    std::vector<FileRequest> fileRequests;

    // Answers for the next file dialogs (nullopt cancels); an empty script cancels.
    std::deque<std::optional<std::string>> fileAnswers;
    // Answers for the next yes/no dialogs; an empty script answers no.
    std::deque<bool> questionAnswers;

    // Answers a file dialog when the script above is empty, as a person reading the dialog
    // would (its title, its forced suffix); nullopt cancels.
    std::function<std::optional<std::string>(const FileRequest&)> onFileRequest;

    std::function<void(const std::string&)> onPrint;
    std::function<void(const StatusEvent&)> onStatus;
    // Each dialog as it is shown: its text, and a question's answer (none for a message).
    std::function<void(const std::string&, std::optional<bool>)> onDialog;

    void Clear();
};

// The path a file dialog gives back for an answer: a save dialog forces its suffix, added when
// the name has none and replacing a different one (also one that differs only in case).
std::string DialogPath(const std::string& answer, const FileRequest& request);

}  // namespace headless

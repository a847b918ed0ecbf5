/*
 * Turns a JSON script of dialog answers into queues and hands them out one at a time. FromFile
 * reads and parses the file, FromJson sorts its lists into one queue for each dialog kind, and
 * ParseChoice checks the entries, so a malformed script fails while it is loaded. Next takes
 * answers from the front of the matching queue and, once that queue is empty, makes up a default
 * marked automatic. ToJson writes a choice back in the script's own form.
 */
#include "DialogPolicy.h"

#include <fstream>
#include <stdexcept>

namespace hostsim {
namespace {

// The where text only feeds the error messages, such as save[1] for the second save answer.
// Exactly one key is allowed, so an entry cannot name two outcomes; beside cancel, empty or fail
// the value is not read.
DialogChoice ParseChoice(const nlohmann::json& entry, const std::string& where) {
    if (!entry.is_object() || entry.size() != 1) {
        throw std::runtime_error(where + ": each answer is an object with one of confirm, cancel, empty, fail");
    }
    DialogChoice choice;
    if (entry.contains("confirm")) {
        choice.kind = DialogChoice::Kind::kConfirm;
        const nlohmann::json& paths = entry["confirm"];
        // A single text and a list both end up in paths. An empty list is refused, so a parsed
        // confirm carries at least one path.
        if (paths.is_string()) {
            choice.paths.push_back(paths.get<std::string>());
        } else if (paths.is_array() && !paths.empty()) {
            for (const auto& path : paths) {
                if (!path.is_string()) throw std::runtime_error(where + ": confirm takes path texts");
                choice.paths.push_back(path.get<std::string>());
            }
        } else {
            throw std::runtime_error(where + ": confirm takes a path text or a list of them");
        }
    } else if (entry.contains("cancel")) {
        choice.kind = DialogChoice::Kind::kCancel;
    } else if (entry.contains("empty")) {
        choice.kind = DialogChoice::Kind::kEmpty;
    } else if (entry.contains("fail")) {
        choice.kind = DialogChoice::Kind::kFailure;
    } else {
        throw std::runtime_error(where + ": unknown answer " + entry.dump());
    }
    return choice;
}

}  // namespace

const char* DialogKindName(DialogKind kind) {
    switch (kind) {
        case DialogKind::kSave: return "save";
        case DialogKind::kFolder: return "folder";
        case DialogKind::kOpen: return "open";
    }
    return "?";
}

nlohmann::json DialogChoice::ToJson() const {
    nlohmann::json answer;
    switch (kind) {
        case Kind::kConfirm:
            // One path is written as plain text and several as a list, the two forms ParseChoice
            // accepts.
            answer["confirm"] = paths.size() == 1 ? nlohmann::json(paths.front()) : nlohmann::json(paths);
            break;
        case Kind::kCancel: answer["cancel"] = true; break;
        case Kind::kEmpty: answer["empty"] = true; break;
        case Kind::kFailure: answer["fail"] = true; break;
    }
    if (automatic) answer["automatic"] = true;
    return answer;
}

DialogPolicy DialogPolicy::FromJson(const nlohmann::json& answers) {
    if (!answers.is_object()) throw std::runtime_error("the dialogs file holds one JSON object");
    DialogPolicy policy;
    for (const auto& [key, list] : answers.items()) {
        std::deque<DialogChoice>* queue = key == "save" ? &policy.save_
                                          : key == "folder" ? &policy.folder_
                                          : key == "open" ? &policy.open_ : nullptr;
        if (queue == nullptr) throw std::runtime_error("unknown dialog kind \"" + key + "\" (save, folder, open)");
        if (!list.is_array()) throw std::runtime_error("\"" + key + "\" holds a list of answers");
        for (std::size_t i = 0; i < list.size(); ++i) {
            queue->push_back(ParseChoice(list[i], key + "[" + std::to_string(i) + "]"));
        }
    }
    return policy;
}

DialogPolicy DialogPolicy::FromFile(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) throw std::runtime_error("cannot read the dialogs file " + file.string());
    // The false turns parse exceptions off; bad JSON comes back as a discarded value instead.
    nlohmann::json answers = nlohmann::json::parse(stream, nullptr, false);
    if (answers.is_discarded()) throw std::runtime_error(file.string() + " is not valid JSON");
    try {
        return FromJson(answers);
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(file.string() + ": " + error.what());
    }
}

DialogChoice DialogPolicy::Next(DialogKind kind, const std::string& preselected) {
    std::deque<DialogChoice>& queue = kind == DialogKind::kSave ? save_ : kind == DialogKind::kFolder ? folder_ : open_;
    if (!queue.empty()) {
        // Moved out before the pop, which destroys the front element.
        DialogChoice choice = std::move(queue.front());
        queue.pop_front();
        return choice;
    }
    // The script for this kind is used up or was never given: save accepts the preselected path,
    // folder takes a fixed folder, open cancels. With one save answer scripted, the second save
    // dialog gets this automatic one.
    DialogChoice choice;
    choice.automatic = true;
    switch (kind) {
        case DialogKind::kSave:
            choice.kind = DialogChoice::Kind::kConfirm;
            choice.paths = {preselected};
            break;
        case DialogKind::kFolder:
            choice.kind = DialogChoice::Kind::kConfirm;
            choice.paths = {kAutomaticFolder};
            break;
        case DialogKind::kOpen:
            choice.kind = DialogChoice::Kind::kCancel;
            break;
    }
    return choice;
}

}  // namespace hostsim

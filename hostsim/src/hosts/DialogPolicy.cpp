/*
 * Turns a JSON script of dialog answers into one queue per dialog kind and hands them out in
 * order. Reading is strict: ParseChoice checks every entry up front and throws with its place, so
 * a bad script fails before any dialog opens. Answer then takes an entry with Next, which falls
 * back to the automatic policy once the queue is empty, and passes it through Checked, which looks
 * at the drive as it is at that moment. Live answers go through the same ParseAnswer and Checked
 * without touching the queues.
 */
#include "hosts/DialogPolicy.h"

#include <fstream>
#include <sstream>

#include "simhost/SimulatedDrive.h"

namespace hostsim {
namespace {

// The path is quoted through JSON in the error, so backslashes and control characters show
// escaped.
std::string ConfirmedPath(const nlohmann::json& path, const std::string& where) {
    if (!path.is_string()) throw DialogFileError(where + ": confirm takes path texts");
    const std::string text = path.get<std::string>();
    if (!simhost::SimulatedDrive::NamesDriveC(text)) {
        throw DialogFileError(where + ": confirm names places under C:/ or C:\\ (the simulated drive), not " +
                              nlohmann::json(text).dump());
    }
    return text;
}

// An entry has exactly one key, so the order of the tests below never decides between two answers.
// `where` is kept in the choice for a refusal that comes up only later.
DialogChoice ParseChoice(DialogKind kind, const nlohmann::json& entry, const std::string& where) {
    if (!entry.is_object() || entry.size() != 1) {
        throw DialogFileError(where + ": each answer is an object with one of confirm, cancel, empty, fail");
    }
    DialogChoice choice;
    choice.where = where;
    // The answers without a place are flags: only true says what is meant.
    for (const char* flag : {"cancel", "empty", "fail"}) {
        // {"cancel": false} is an error here, not a dialog that goes on to confirm something.
        if (entry.contains(flag) && entry[flag] != true) {
            throw DialogFileError(where + ": " + flag + " takes true, not " + entry[flag].dump());
        }
    }
    if (entry.contains("confirm")) {
        choice.kind = DialogChoice::Kind::kConfirm;
        const nlohmann::json& paths = entry["confirm"];
        if (paths.is_string()) {
            choice.paths.push_back(ConfirmedPath(paths, where));
        } else if (paths.is_array() && !paths.empty() && kind == DialogKind::kOpen) {
            for (const auto& path : paths) choice.paths.push_back(ConfirmedPath(path, where));
        } else if (kind == DialogKind::kOpen) {
            throw DialogFileError(where + ": confirm takes a path text or a list of them");
        } else {
            throw DialogFileError(where + ": confirm takes one path text");
        }
    } else if (entry.contains("cancel")) {
        choice.kind = DialogChoice::Kind::kCancel;
    } else if (entry.contains("empty")) {
        choice.kind = DialogChoice::Kind::kEmpty;
    } else if (entry.contains("fail")) {
        choice.kind = DialogChoice::Kind::kFailure;
    } else {
        throw DialogFileError(where + ": unknown answer " + entry.dump());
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
    // Reached only by a value outside the enum.
    return "?";
}

nlohmann::json DialogChoice::ToJson() const {
    nlohmann::json answer;
    switch (kind) {
        case Kind::kConfirm:
            // One path is written as a plain text even if it was given as a list of one; several
            // stay a list.
            answer["confirm"] = paths.size() == 1 ? nlohmann::json(paths.front()) : nlohmann::json(paths);
            break;
        case Kind::kCancel:
            answer["cancel"] = true;
            if (!refused.empty()) answer["refused"] = refused;
            break;
        case Kind::kEmpty: answer["empty"] = true; break;
        case Kind::kFailure: answer["fail"] = true; break;
    }
    if (automatic) answer["automatic"] = true;
    return answer;
}

DialogPolicy DialogPolicy::FromJson(const nlohmann::json& answers) {
    if (!answers.is_object()) throw DialogFileError("the dialogs file holds one JSON object");
    DialogPolicy policy;
    for (const auto& [key, list] : answers.items()) {
        // An unknown key also ends up as kOpen here, but it has no queue and throws before the
        // kind is used.
        const DialogKind kind = key == "save" ? DialogKind::kSave : key == "folder" ? DialogKind::kFolder : DialogKind::kOpen;
        std::deque<DialogChoice>* queue = key == "save" ? &policy.save_
                                          : key == "folder" ? &policy.folder_
                                          : key == "open" ? &policy.open_ : nullptr;
        if (queue == nullptr) throw DialogFileError("unknown dialog kind " + nlohmann::json(key).dump() + " (save, folder, open)");
        if (!list.is_array()) throw DialogFileError("\"" + key + "\" holds a list of answers");
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The place reads like "save[0]", counted from 0 within its kind.
            queue->push_back(ParseChoice(kind, list[i], key + "[" + std::to_string(i) + "]"));
        }
    }
    return policy;
}

DialogChoice DialogPolicy::ParseAnswer(DialogKind kind, const nlohmann::json& answer, const std::string& where) {
    return ParseChoice(kind, answer, where);
}

DialogPolicy DialogPolicy::FromFile(const std::filesystem::path& file) {
    const std::string name = file.string();
    std::error_code error;
    // Asked first because on some platforms a folder opens like a file and only the reading fails.
    // An error of the question itself is passed over; a missing file is caught by the open below.
    if (std::filesystem::is_directory(file, error)) throw DialogFileError(name + ": a folder, not a dialogs file");
    std::ifstream stream(file, std::ios::binary);
    if (!stream) throw DialogFileError(name + ": cannot read the dialogs file");
    std::ostringstream text;
    text << stream.rdbuf();
    nlohmann::json answers;
    try {
        answers = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& parse) {
        throw DialogFileError(name + ": not valid JSON at byte " + std::to_string(parse.byte));
    }
    try {
        // FromJson knows only the place within the file, so its text is thrown again with the
        // file's name in front.
        return FromJson(answers);
    } catch (const DialogFileError& fault) {
        throw DialogFileError(name + ": " + fault.what());
    }
}

DialogChoice DialogPolicy::Answer(DialogKind kind, const simhost::SimulatedDrive& drive, const std::string& preselected) {
    DialogChoice choice = Checked(kind, drive, Next(kind, preselected), "the dialogs file's ");
    // Only the first refusal is kept; later ones still show in their own choice.
    if (!choice.refused.empty() && !refusal_) refusal_ = choice.refused;
    return choice;
}

DialogChoice DialogPolicy::Checked(DialogKind kind, const simhost::SimulatedDrive& drive, DialogChoice choice,
                                   const std::string& whose) {
    // Only scripted or live saves are checked. The automatic save confirms what the plug-in itself
    // preselected and passes as it is.
    if (kind != DialogKind::kSave || choice.kind != DialogChoice::Kind::kConfirm || choice.automatic) return choice;
    const std::string file = choice.paths.front();
    // In "C:/Out/a.jpeg" the last separator is at 6, which gives the folder "C:/Out". In
    // "C:/a.jpeg" it is at 2, and cutting there would leave "C:", so the top folder is named
    // outright.
    const std::size_t separator = file.find_last_of("\\/");
    // "C:/a.jpeg" lies in the drive's top folder, which is always there.
    const std::string folder = separator == std::string::npos || separator <= 2 ? std::string("C:/") : file.substr(0, separator);
    std::error_code error;
    if (std::filesystem::is_directory(drive.ToNative(folder), error)) return choice;
    // The plug-in sees an ordinary cancel, with no path left to use by mistake. The reason travels
    // in refused, and `where` still names the answer.
    choice.kind = DialogChoice::Kind::kCancel;
    choice.paths.clear();
    choice.refused = whose + choice.where + " saves " + nlohmann::json(file).dump() +
                     " into the folder " + nlohmann::json(folder).dump() +
                     ", which does not exist on the simulated drive: a save dialog cannot confirm a file there "
                     "(create the folder first, for example with a folder answer, which creates its folder)";
    return choice;
}

// Each scripted answer is used once. When its queue is empty the choice is marked automatic, which
// Checked and the transcript both go by. A save then confirms `preselected` unchanged, even when
// that is empty.
DialogChoice DialogPolicy::Next(DialogKind kind, const std::string& preselected) {
    std::deque<DialogChoice>& queue = kind == DialogKind::kSave ? save_ : kind == DialogKind::kFolder ? folder_ : open_;
    if (!queue.empty()) {
        DialogChoice choice = std::move(queue.front());
        queue.pop_front();
        return choice;
    }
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

#pragma once
// How the simulated machine answers the host's file and folder dialogs: from
// a dialogs file (per kind, the answers in the order the dialogs appear) and,
// when a list runs out or there is no file, by the automatic policy: a save
// dialog confirms its preselected file, a folder dialog picks C:/Renderings,
// an open dialog cancels.
//
//   {"save":   [{"confirm": "C:/Out/first.jpeg"}, {"cancel": true}],
//    "folder": [{"confirm": "C:/Renderings"}, {"empty": true}],
//    "open":   [{"confirm": ["C:/Renderings/a.jpeg", "C:/Renderings/b.jpeg"]}, {"cancel": true}]}
//
// Every confirmed place is under C:/ or C:\ (the simulated machine's drive):
// a relative or native path is a fault of the file, found when it is read.
// A saved file's folder must exist when its dialog is answered, as in a real
// save dialog; a folder answer creates its folder.

#include <deque>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace simhost {
class SimulatedDrive;
}

namespace hostsim {

enum class DialogKind { kSave, kFolder, kOpen };

struct DialogChoice {
    enum class Kind { kConfirm, kCancel, kEmpty, kFailure };
    Kind kind = Kind::kCancel;
    std::vector<std::string> paths;  // host path texts; one for save and folder
    bool automatic = false;          // chosen by the automatic policy
    std::string where = {};          // its place in the dialogs file ("save[0]")
    std::string refused = {};        // why a real dialog could not give it (it was cancelled)

    nlohmann::json ToJson() const;
};

inline constexpr const char* kAutomaticFolder = "C:/Renderings";

// A dialogs file that cannot be used; the text names the file and the place
// in it (kind and entry index).
class DialogFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DialogPolicy {
public:
    DialogPolicy() = default;
    // Both throw DialogFileError; FromFile's text begins with the file's name.
    static DialogPolicy FromFile(const std::filesystem::path& file);
    static DialogPolicy FromJson(const nlohmann::json& answers);

    // One answer checked as the file's answers are (a live answer from the
    // test); throws DialogFileError whose text begins with `where`.
    static DialogChoice ParseAnswer(DialogKind kind, const nlohmann::json& answer, const std::string& where);

    // `preselected` is the host path text a save dialog starts with.
    DialogChoice Next(DialogKind kind, const std::string& preselected = {});
    // The next answer as a real dialog on this drive could give it: a
    // scripted save into a folder that does not exist is refused, the
    // plug-in sees a cancel, and Refusal() tells why from then on.
    // A save confirmed into a missing folder becomes a cancel that says why
    // (`whose` begins the text: "the dialogs file's "); anything else as given.
    static DialogChoice Checked(DialogKind kind, const simhost::SimulatedDrive& drive, DialogChoice choice,
                                const std::string& whose);
    DialogChoice Answer(DialogKind kind, const simhost::SimulatedDrive& drive, const std::string& preselected = {});
    const std::optional<std::string>& Refusal() const { return refusal_; }

private:
    std::deque<DialogChoice> save_;
    std::deque<DialogChoice> folder_;
    std::deque<DialogChoice> open_;
    std::optional<std::string> refusal_;  // the first refused answer
};

const char* DialogKindName(DialogKind kind);

}  // namespace hostsim

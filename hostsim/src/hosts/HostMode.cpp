/*
 * Answers a host dialog in one place for the host modes and writes it to the transcript.
 * AnswerDialog first offers the dialog to the live channel if there is one, and uses the dialogs
 * file or its automatic policy when no usable live answer comes. DialogRecord gives the question
 * and the logged entry the same shape.
 */
#include "hosts/HostMode.h"

#include <iostream>

namespace hostsim {

nlohmann::json DialogRecord(const simhost::SimulatedDrive& drive, DialogKind kind,
                            const std::optional<std::string>& title, const std::optional<std::string>& folder,
                            const std::optional<std::string>& fileName, const DialogChoice& choice) {
    // A value that is not there is written as null, so the fields are the same in every record.
    auto text = [](const std::optional<std::string>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); };
    nlohmann::json answer = choice.ToJson();
    if (answer.contains("confirm")) {
        nlohmann::json& confirmed = answer["confirm"];
        if (confirmed.is_string()) {
            // The transcript shows the path in the drive's host form; the choice given back to the
            // plug-in keeps the text as it was written.
            confirmed = drive.HostForm(confirmed.get<std::string>());
        } else {
            for (nlohmann::json& path : confirmed) path = drive.HostForm(path.get<std::string>());
        }
    }
    return {{"dialog", DialogKindName(kind)}, {"title", text(title)}, {"folder", text(folder)},
            {"fileName", text(fileName)}, {"answer", std::move(answer)}};
}

DialogChoice AnswerDialog(const HostSetting& setting, const simhost::SimulatedDrive& drive, DialogKind kind,
                          const std::optional<std::string>& title, const std::optional<std::string>& folder,
                          const std::optional<std::string>& fileName, const std::string& preselected) {
    std::optional<DialogChoice> live;
    std::optional<LiveReply> reply;
    if (setting.liveDialogs != nullptr) {
        // The default choice only fills the place of the answer, which is not known yet and is
        // taken out again.
        nlohmann::json request = DialogRecord(drive, kind, title, folder, fileName, DialogChoice());
        request.erase("answer");
        reply = setting.liveDialogs->Ask(std::move(request));
        if (reply->answer) {
            try {
                live = DialogPolicy::ParseAnswer(kind, *reply->answer, std::string("live answer to ") + DialogKindName(kind) +
                                                                       " dialog " + std::to_string(reply->id));
            } catch (const DialogFileError& refused) {
                // A faulty live answer does not end the session: `live` stays empty, so the dialog
                // falls through to the dialogs file, using up its next answer.
                reply->outcome = "refused";
                reply->refused = refused.what();
            }
        }
        if (!reply->refused.empty()) std::cerr << "tavro-hostsim: refused: " << reply->refused << "\n";
    }
    // A live answer meets the same folder check as the file's, without ending the session.
    const DialogChoice choice = live ? DialogPolicy::Checked(kind, drive, *live, "the ")
                                     : setting.dialogs->Answer(kind, drive, preselected);
    nlohmann::json record = DialogRecord(drive, kind, title, folder, fileName, choice);
    if (reply) {
        record["live"] = reply->outcome;
        if (!reply->refused.empty()) record["refused"] = reply->refused;
        // Must come before the record is moved into the log below, since it reads the answer from
        // it.
        setting.liveDialogs->Close(*reply, record["answer"]);
    }
    setting.transcript->Log("dialog", std::move(record));
    return choice;
}

// "C:/Out/a.jpeg" gives "C:/Out" and "a.jpeg"; "C:/a.jpeg" gives "C:/" and "a.jpeg". A bare name
// has no folder at all, which differs from an empty one.
std::pair<std::optional<std::string>, std::string> SplitHostPath(const std::string& text) {
    const std::size_t separator = text.find_last_of("\\/");
    if (separator == std::string::npos) return {std::nullopt, text};
    // A file at the top of a drive lies in "C:\\", not in "C:".
    const bool driveTop = separator == 2 && text[1] == ':';
    return {text.substr(0, driveTop ? 3 : separator), text.substr(separator + 1)};
}

}  // namespace hostsim

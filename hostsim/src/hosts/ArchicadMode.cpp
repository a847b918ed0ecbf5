// Archicad: the add-on in the simulated Archicad, its browser palette's page
// in Chromium. The ACAPI object is registered before the page address is
// loaded, so it exists before any page script; each function takes one value
// and answers the callback's result through a promise.

#include "hosts/HostMode.h"
#include "acsim/SimulatedArchicad.h"

namespace hostsim {
namespace {

// Special folder 4 on drive C:.
constexpr const char* kSpecialFolder = "Users/designer/AppData/Roaming/GRAPHISOFT/Archicad 28";

// Passes what the simulated host asks of its browser on to the palette's page. It holds only a
// reference, so the page must outlive it.
class PageBrowser final : public acsim::BrowserPage {
public:
    explicit PageBrowser(PalettePage& page) : page_(page) {}
    void LoadURL(const std::string& url) override { page_.LoadAddress(url); }
    void ExecuteJS(const std::string& script) override { page_.RunScript(script); }
    void ExecuteHostJS(std::u16string_view script) override { page_.RunScript(script); }
    void RegisterObject(const std::string& name, const std::vector<std::string>& functions) override {
        page_.DefineObject(name, functions);
    }

private:
    PalettePage& page_;
};

// Every type other than Save and OpenFolder is treated as an open dialog, the one kind that may be
// answered with several files.
DialogKind KindOf(const DG::FileDialogRequest& request) {
    switch (request.type) {
        case DG::FileDialog::Save: return DialogKind::kSave;
        case DG::FileDialog::OpenFolder: return DialogKind::kFolder;
        default: return DialogKind::kOpen;
    }
}

// Drives one simulated Archicad for a session: OpenPalette starts it, Palette and Call then
// question it, and CollectRecords carries what it recorded into the transcript. File dialogs come
// the other way, from the host into AnswerDialog.
class ArchicadMode final : public HostMode {
public:
    explicit ArchicadMode(const HostSetting& setting)
        : setting_(setting), browser_(*setting.page), host_(setting.pluginPath, simhost::SimulatedDrive(setting.root)) {
        acsim::Controls& controls = host_.GetControls();
        std::filesystem::path special = setting.root / kSpecialFolder;
        // The folder exists on disk before the host is told of it, and so before the add-on
        // starts. A failure throws and no mode is made.
        std::filesystem::create_directories(special);
        controls.specialFolder = special;
        controls.view = SessionView(setting.view);
        controls.pictureCache = setting.view.pictureCache;
        // A changing view's pictures differ in their last rows only.
        controls.resumeConversions = setting.view.changing;
        controls.giveBackLargeBlocks = true;
        // The transcript gets these two marks only when the setting is on; a missing mark means
        // off.
        if (setting.view.pictureCache) setting.transcript->Set("pictureCache", true);
        if (setting.view.changing) setting.transcript->Set("viewChanging", true);
        // The host keeps this object's address here and the address of browser_ below, so the
        // object must stay where it was built; MakeArchicadMode builds it in place on the heap.
        controls.fileDialogs = [this](const DG::FileDialogRequest& request) { return AnswerDialog(request); };
        host_.SetPage(&browser_);
    }

    const char* Name() const override { return "archicad"; }

    void OpenPalette() override {
        // The host must be started before its menu command can be given. Any answer but 0 ends the
        // attempt with an exception.
        host_.Start();
        GSErrCode result = host_.MenuCommand();
        if (result != 0) throw std::runtime_error("the menu command answered " + std::to_string(result));
    }

    PaletteInfo Palette() override {
        // Having a size is the test for an open palette. A missing title is no fault and becomes
        // an empty text.
        std::optional<acsim::Size> size = host_.PaletteSize();
        if (!size) throw std::runtime_error("the menu command opened no palette");
        return {host_.PaletteTitle().value_or(std::string()), size->width, size->height};
    }

    nlohmann::json Call(const nlohmann::json& request) override {
        // Stays empty when the request has no value, which the host can tell from a value that is
        // JSON null.
        std::optional<nlohmann::json> value;
        if (request.contains("value")) value = request["value"];
        acsim::CallResult result = host_.CallFunction(request.value("object", std::string()),
                                                      request.value("name", std::string()), value);
        // An exception of the called function is returned as data under "error", not thrown. A
        // call that gave no value answers with a null result.
        if (result.exception) return {{"error", *result.exception}};
        return {{"result", result.value.value_or(nlohmann::json())}};
    }

    // Each counter holds how many records of its kind are logged already, so this can be called
    // again and again: with reports_ at 2 and five reports, it logs those at 2, 3 and 4. That
    // needs lists which only grow. Entries come out grouped by kind, so their order in the
    // transcript says nothing about which kind happened first.
    void CollectRecords() override {
        const acsim::Records& records = host_.GetRecords();
        Transcript& transcript = *setting_.transcript;
        for (; reports_ < records.reports.size(); ++reports_) {
            transcript.Log("report", {{"text", records.reports[reports_].text}, {"alert", records.reports[reports_].alert}});
        }
        for (; shell_ < records.shellOpens.size(); ++shell_) {
            transcript.Log("shellOpen", {{"path", records.shellOpens[shell_]}});
        }
        for (; browser_opens_ < records.browserOpens.size(); ++browser_opens_) {
            transcript.Log("browserOpen", {{"address", records.browserOpens[browser_opens_]}});
        }
        for (; saves_ < records.saves.size(); ++saves_) {
            nlohmann::json fields = {{"path", records.saves[saves_].path}};
            // Pictures are numbered from 1: the save at index 0 is picture 1.
            if (setting_.view.changing) fields["picture"] = saves_ + 1;
            transcript.Log("viewExport", std::move(fields));
        }
        for (; conversions_ < records.conversions.size(); ++conversions_) {
            const auto& conversion = records.conversions[conversions_];
            nlohmann::json fields = {{"from", conversion.sourceType}, {"to", conversion.targetType},
                                     {"sourceSize", conversion.sourceSize}, {"fromCache", conversion.fromCache}};
            if (conversion.resumedAtRow) fields["resumedAtRow"] = *conversion.resumedAtRow;
            transcript.Log("pictureConversion", std::move(fields));
        }
    }

private:
    DG::FileDialogAnswer AnswerDialog(const DG::FileDialogRequest& request) {
        const DialogKind kind = KindOf(request);
        std::string preselected = request.selectedFile.value_or(std::string());
        // A bare name with a folder beside it is joined to that folder, because the automatic save
        // answer confirms this text as it stands. A text that already names drive C is left alone.
        if (request.folder && !preselected.empty() && !simhost::SimulatedDrive::NamesDriveC(preselected)) {
            preselected = simhost::SimulatedDrive::Join(*request.folder, preselected);
        }
        // Archicad presets the file as a whole place; the record names the
        // folder the dialog opens in and the bare name, as Vectorworks' does.
        std::optional<std::string> folder = request.folder, fileName;
        if (request.selectedFile) {
            // "C:/Out/a.jpeg" gives the folder "C:/Out" and the name "a.jpeg". A folder the
            // request names itself wins over the one split off.
            auto [fileFolder, name] = SplitHostPath(*request.selectedFile);
            if (!folder) folder = fileFolder;
            fileName = name;
        }
        // The namespace is needed: the member of the same name hides the shared function.
        const DialogChoice choice = hostsim::AnswerDialog(setting_, host_.Drive(), kind, std::optional<std::string>(request.title),
                                                 folder, fileName, preselected);
        switch (choice.kind) {
            case DialogChoice::Kind::kCancel: return acsim::Cancel();
            // Both reach the add-on as a confirmed dialog without a place; only the transcript
            // tells them apart.
            case DialogChoice::Kind::kEmpty:
            case DialogChoice::Kind::kFailure: return acsim::ConfirmEmpty();
            case DialogChoice::Kind::kConfirm: break;
        }
        if (kind == DialogKind::kFolder) {
            // A folder dialog picks folders that exist.
            std::error_code ignored;
            // An error here is dropped and the folder is confirmed all the same.
            std::filesystem::create_directories(host_.Drive().ToNative(choice.paths.front()), ignored);
            return acsim::ConfirmFolder(choice.paths.front());
        }
        return acsim::ConfirmFiles(choice.paths);
    }

    HostSetting setting_;
    PageBrowser browser_;
    // Declared after browser_, so it is destroyed first and never holds a pointer to a page
    // browser that is gone.
    acsim::SimulatedArchicad host_;
    std::size_t reports_ = 0;
    std::size_t shell_ = 0;
    std::size_t browser_opens_ = 0;
    std::size_t saves_ = 0;
    std::size_t conversions_ = 0;
};

}  // namespace

std::unique_ptr<HostMode> MakeArchicadMode(const HostSetting& setting) {
    return std::make_unique<ArchicadMode>(setting);
}

}  // namespace hostsim

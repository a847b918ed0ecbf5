// Vectorworks: the library plug-in in the simulated Vectorworks, its web
// palette's page in Chromium. The host asks the provider to define the page
// functions once the page has loaded; every call hands the page's arguments
// over as an ordered list of JSON values.

#include "hosts/HostMode.h"
#include "vwsim/SimulatedVectorworks.h"

namespace hostsim {
namespace {

// The per-user base folder (folder specifier 3, user flag) on drive C:.
constexpr const char* kBaseFolder = "Users/designer/AppData/Roaming/Nemetschek/Vectorworks/2025";

// Passes the simulated host's web view calls on to the session's page. Scripts in both encodings
// end in the same RunScript, because HostScript can be made from either string type. It holds a
// reference only, so the page must outlive the mode.
class PageWebView final : public vwsim::WebView {
public:
    explicit PageWebView(PalettePage& page) : page_(page) {}
    void LoadAddress(const std::string& address) override { page_.LoadAddress(address); }
    void RunScript(const std::string& script) override { page_.RunScript(script); }
    void RunHostScript(const std::u16string& script) override { page_.RunScript(script); }
    void RegisterFunction(const std::string& fullName) override { page_.DefineFunction(fullName); }

private:
    PalettePage& page_;
};

// The host's empty text means no preset.
std::optional<std::string> Given(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// Answers the host's file and folder dialogs from the policy and logs each one with its answer.
// All three members are references: the policy and transcript belong to the session's setting, the
// drive to the simulated host itself.
class PolicyAnswerer final : public vwsim::DialogAnswerer {
public:
    PolicyAnswerer(DialogPolicy& policy, Transcript& transcript, const simhost::SimulatedDrive& drive)
        : policy_(policy), transcript_(transcript), drive_(drive) {}

    vwsim::DialogAnswer AnswerFileDialog(const vwsim::FileDialogRecord& dialog) override {
        const DialogKind kind = dialog.saveForm ? DialogKind::kSave : DialogKind::kOpen;
        // Without a default folder the preselected text is the bare file name, which may be empty;
        // with one, folder and name are joined into a single host path.
        std::string preselected = dialog.defaultFileName;
        if (!dialog.defaultFolder.empty()) {
            preselected = simhost::SimulatedDrive::Join(dialog.defaultFolder, dialog.defaultFileName);
        }
        DialogChoice choice = policy_.Answer(kind, drive_, preselected);
        transcript_.Log("dialog", DialogRecord(drive_, kind, dialog.title, Given(dialog.defaultFolder),
                                               Given(dialog.defaultFileName), choice));
        return ToAnswer(choice);
    }

    vwsim::DialogAnswer AnswerFolderDialog(const vwsim::FolderDialogRecord& dialog) override {
        DialogChoice choice = policy_.Answer(DialogKind::kFolder, drive_);
        transcript_.Log("dialog", DialogRecord(drive_, DialogKind::kFolder, dialog.title, Given(dialog.defaultFolder),
                                               std::nullopt, choice));
        // A folder dialog picks folders that exist.
        if (choice.kind == DialogChoice::Kind::kConfirm) {
            // The folder must exist by the time the plug-in gets the answer, so it is created
            // here, at the native place behind the host path. A failure to create it is dropped
            // and the confirmed path is still handed over.
            std::error_code ignored;
            std::filesystem::create_directories(drive_.ToNative(choice.paths.front()), ignored);
        }
        return ToAnswer(choice);
    }

private:
    static vwsim::DialogAnswer ToAnswer(const DialogChoice& choice) {
        using Kind = vwsim::DialogAnswer::Kind;
        // A confirmed choice must hold at least one path, since front() on an empty list is
        // undefined.
        switch (choice.kind) {
            case DialogChoice::Kind::kConfirm: return vwsim::DialogAnswer::Confirm(choice.paths.front());
            case DialogChoice::Kind::kCancel: return vwsim::DialogAnswer::Cancel();
            case DialogChoice::Kind::kEmpty: return {Kind::kEmptySelection, {}};
            case DialogChoice::Kind::kFailure: return {Kind::kSelectionFailure, {}};
        }
        // Any kind without a case above counts as a cancelled dialog.
        return vwsim::DialogAnswer::Cancel();
    }

    DialogPolicy& policy_;
    Transcript& transcript_;
    const simhost::SimulatedDrive& drive_;
};

// Members are initialized in declaration order, whatever the constructor's list says: view_ reads
// setting_, and answerer_ takes the drive out of host_, so each must stay declared after the one
// it uses.
class VectorworksMode final : public HostMode {
public:
    explicit VectorworksMode(const HostSetting& setting)
        : setting_(setting),
          webView_(*setting.page),
          host_(setting.pluginPath, simhost::SimulatedDrive(setting.root), BaseFolder(setting.root)),
          answerer_(*setting.dialogs, *setting.transcript, host_.Drive()) {
        // The host gets the addresses of two members here and a callback that captures this, so
        // the object must not be copied or moved once constructed. The factory keeps it in place
        // on the heap.
        host_.SetWebView(&webView_);
        // The transcript keeps each script's digest; the texts of a long
        // session's previews would pile up in the host's records.
        host_.RecordScriptTexts(false);
        host_.SetDialogAnswerer(&answerer_);
        host_.SetViewExporter([this](const std::filesystem::path& target) { return ExportView(target); });
    }

    const char* Name() const override { return "vectorworks"; }

    void OpenPalette() override { host_.RunMenuCommand(); }

    PaletteInfo Palette() override {
        auto [width, height] = host_.PaletteDefaultSize();
        return {host_.PaletteTitle(), width, height};
    }

    void PageLoaded() override { host_.PageLoaded(); }

    nlohmann::json Call(const nlohmann::json& request) override {
        std::vector<nlohmann::json> arguments;
        // The contains check has to come first, because operator[] on a const JSON object with a
        // missing key is undefined. A call without "args" reaches the plug-in with an empty list,
        // one without "name" with an empty name.
        if (request.contains("args")) arguments.assign(request["args"].begin(), request["args"].end());
        host_.CallFunction(request.value("name", std::string()), arguments);
        return nullptr;
    }

    void CollectRecords() override {
        const vwsim::Records& records = host_.GetRecords();
        // Each list has its own counter that remembers where the last call stopped, so a record is
        // logged once: with opened_ at 2 and three addresses, only index 2 is logged. This relies
        // on the host appending to its lists without clearing them. Records come out grouped by
        // kind, not in the order they happened across kinds.
        for (; opened_ < records.openedAddresses.size(); ++opened_) {
            setting_.transcript->Log("browserOpen", {{"address", records.openedAddresses[opened_]}});
        }
        for (; exports_ < records.viewExports.size(); ++exports_) {
            setting_.transcript->Log("viewExport", {{"path", records.viewExports[exports_].targetPath}});
        }
        for (; palettes_ < records.shownPalettes.size(); ++palettes_) {
            setting_.transcript->Log("showPalette", {{"show", records.shownPalettes[palettes_].show}});
        }
    }

private:
    // Runs while host_ is being constructed, so the base folder exists before the simulated host
    // starts. This overload of create_directories throws on failure, which makes the whole
    // construction fail.
    static std::filesystem::path BaseFolder(const std::filesystem::path& root) {
        std::filesystem::path folder = root / kBaseFolder;
        std::filesystem::create_directories(folder);
        return folder;
    }

    Sint32 ExportView(const std::filesystem::path& target) {
        // The host expects a status number, so a successful export turns into 0 and a failed one
        // into 1.
        return view_->Export(simhost::PictureFormat::kPng, target) ? 0 : 1;
    }

    HostSetting setting_;
    std::shared_ptr<simhost::ViewPicture> view_ = SessionView(setting_.view);
    PageWebView webView_;
    vwsim::SimulatedVectorworks host_;
    PolicyAnswerer answerer_;
    std::size_t opened_ = 0;
    std::size_t exports_ = 0;
    std::size_t palettes_ = 0;
};

}  // namespace

std::unique_ptr<HostMode> MakeVectorworksMode(const HostSetting& setting) {
    return std::make_unique<VectorworksMode>(setting);
}

}  // namespace hostsim

// The real TavroPalette in the simulated Vectorworks, as tests/vectorworks
// drive it, with a web view that takes the host string as it is handed over.

#include "AddonHosts.h"

#include <cmath>

#include "../NoiseView.h"
#include "hosts/SimulatedDrawing.h"
#include "tavro/PageBridge.h"
#include "vwsim/SimulatedVectorworks.h"

namespace addonbench {
namespace {

using tavro::bench::NoiseView;

namespace fs = std::filesystem;

// Notes the script's size and form and drops it: no conversion the real
// host would not make, no copy kept.
struct HandOver : vwsim::WebView {
    void LoadAddress(const std::string&) override {}
    void RunScript(const std::string&) override {}
    void RunHostScript(const std::u16string& script) override {
        static const std::u16string start = u"window.dispatchWebViewEvent({\"action\":\"BaseImageChanged\"";
        last.imageSent = script.compare(0, start.size(), start) == 0;
        last.hostStringBytes = script.size() * sizeof(char16_t);
    }
    void RegisterFunction(const std::string&) override {}
    CallOutcome last;
};

class Vectorworks final : public PreviewHost {
public:
    Vectorworks(const fs::path& root, int megabytes)
        : root_(root),
          view_(hostsim::SessionView(NoiseView(megabytes))),
          host_(TAVRO_PLUGIN_PATH, simhost::SimulatedDrive(Made(root / "drive")), Made(root / "drive" / "base")) {
        host_.SetWebView(&handOver_);
        host_.RecordScriptTexts(false);
        // The host's encoding of the view is made once, before any call.
        view_->Encoded(simhost::PictureFormat::kPng);
        host_.SetViewExporter(
            [this](const fs::path& target) { return view_->Export(simhost::PictureFormat::kPng, target) ? 0 : 1; });
        host_.RunMenuCommand();
        host_.PageLoaded();
    }

    CallOutcome Call() override {
        handOver_.last = {};
        host_.CallFunction("tavroIntegrator.getPreviewImage", {});
        host_.ClearRecords();
        return handOver_.last;
    }
    std::vector<unsigned char> PreviewPng() const override {
        auto bytes = *view_->Encoded(simhost::PictureFormat::kPng);
        return std::vector<unsigned char>(bytes.begin(), bytes.end());
    }
    std::size_t ExportBytes() const override { return view_->Encoded(simhost::PictureFormat::kPng)->size(); }
    std::size_t BuildHostString(const std::vector<unsigned char>& png) const override {
        const TXString script(tavro::MakeVectorworksImageEventScriptUtf16(png));
        return script.GetConstU16String().size() * sizeof(char16_t);
    }
    bool WritesTiff() const override { return false; }

private:
    static fs::path Made(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }
    fs::path root_;
    std::shared_ptr<simhost::ViewPicture> view_;
    HandOver handOver_;
    vwsim::SimulatedVectorworks host_;
};

}  // namespace

std::unique_ptr<PreviewHost> MakeVectorworks(const fs::path& root, int megabytes) {
    return std::make_unique<Vectorworks>(root, megabytes);
}

}  // namespace addonbench

// The real Tavro add-on in the simulated Archicad, as tests/archicad drive
// it, with a page that takes the host string as it is handed over. The
// host's conversion answers the unchanged view's TIFF from its cache after
// the first call: converting is the host's work, not the add-on's.

#include "AddonHosts.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "UniString.hpp"
#include "acsim/SimulatedArchicad.h"
#include "../NoiseView.h"
#include "hosts/SimulatedDrawing.h"
#include "tavro/PageBridge.h"

namespace addonbench {
namespace {

using tavro::bench::NoiseView;

namespace fs = std::filesystem;

// Keeps only the prefix match and the size of the latest script, never its text, so the page adds
// no copy of a preview to the measured call.
struct HandOver : acsim::BrowserPage {
    void LoadURL(const std::string&) override {}
    void ExecuteJS(const std::string&) override {}
    void ExecuteHostJS(std::u16string_view script) override {
        static const std::u16string_view start = u"window.dispatchWebViewEvent({'action': 'BaseImageChanged'";
        // substr clamps to the script's length, so a script shorter than the prefix compares
        // unequal instead of throwing.
        last.imageSent = script.substr(0, start.size()) == start;
        // Two bytes a unit: a script of 1,000 units counts as 2,000 bytes.
        last.hostStringBytes = script.size() * sizeof(char16_t);
    }
    void RegisterObject(const std::string&, const std::vector<std::string>&) override {}
    CallOutcome last;
};

class Archicad final : public PreviewHost {
public:
    Archicad(const fs::path& root, int megabytes)
        : special_(root / "drive" / "special"), view_(hostsim::SessionView(NoiseView(megabytes))),
          host_(TAVRO_ADDON_PATH, simhost::SimulatedDrive(Made(root / "drive"))) {
        Made(special_);
        acsim::Controls& controls = host_.GetControls();
        controls.specialFolder = special_;
        controls.view = view_;
        controls.pictureCache = true;
        // Encodes the TIFF during setup, before any call.
        view_->Encoded(simhost::PictureFormat::kTiff);
        // The host gets a plain pointer to handOver_, set before Start and MenuCommand run.
        host_.SetPage(&handOver_);
        host_.Start();
        host_.MenuCommand();
    }

    CallOutcome Call() override {
        // Reset first, so a call that hands over no script reports false and 0 rather than the
        // previous call's figures.
        handOver_.last = {};
        const acsim::CallResult result = host_.CallFunction("ACAPI", "getPreviewImage", std::nullopt);
        // A failed call does not count as sent even if a script arrived; hostStringBytes keeps
        // what was noted.
        if (result.exception || result.defect) handOver_.last.imageSent = false;
        return handOver_.last;
    }
    // Reads the file from disk at each use; if it does not open, the result is an empty vector.
    std::vector<unsigned char> PreviewPng() const override {
        std::ifstream in(special_ / "Tavro" / "cache" / "tavro_archicad_image.png", std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }
    std::size_t ExportBytes() const override { return view_->Encoded(simhost::PictureFormat::kTiff)->size(); }
    std::size_t BuildHostString(const std::vector<unsigned char>& png) const override {
        GS::UniString script;
        // Reserves the full length up front; the script is all ASCII, so its length in bytes
        // equals its length in UTF-16 units.
        script.SetCapacity(static_cast<USize>(tavro::ArchicadImageEventScriptLength(png)));
        tavro::WriteArchicadImageEventScriptUtf16(png, [&script](const char16_t* units, std::size_t count) {
            script.Append(std::u16string_view(units, count));
        });
        return script.GetLength() * sizeof(char16_t);
    }
    bool WritesTiff() const override { return true; }

private:
    // Returns the folder so that the initialiser list can create the drive folder before
    // SimulatedDrive receives it.
    static fs::path Made(const fs::path& folder) {
        fs::create_directories(folder);
        return folder;
    }
    fs::path special_;
    std::shared_ptr<simhost::ViewPicture> view_;
    HandOver handOver_;
    // Declared last, so it is built after the members above and destroyed before handOver_, which
    // it points to.
    acsim::SimulatedArchicad host_;
};

}  // namespace

std::unique_ptr<PreviewHost> MakeArchicad(const fs::path& root, int megabytes) {
    return std::make_unique<Archicad>(root, megabytes);
}

}  // namespace addonbench

#pragma once
// What the session needs from a simulated host, and what the host's web view
// can do with the page. One implementation per host (VectorworksMode,
// ArchicadMode); both drive the real plug-in through the stand-in host.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "hosts/DialogPolicy.h"
#include "hosts/SimulatedDrawing.h"
#include "page/HostScript.h"
#include "session/LiveChannel.h"
#include "session/Transcript.h"
#include "simhost/SimulatedDrive.h"

namespace hostsim {

// The palette's page, as the host's embedded web view sees it.
class PalettePage {
public:
    virtual ~PalettePage() = default;
    virtual void LoadAddress(const std::string& address) = 0;
    // Runs a plug-in script (UTF-8, or UTF-16 as a host string holds it) in
    // the page, in order, before returning.
    virtual void RunScript(HostScript script) = 0;
    // A page function at a dotted global path that calls back with the
    // arguments as an ordered list of JSON values (Vectorworks).
    virtual void DefineFunction(const std::string& fullName) = 0;
    // A global object whose functions each take one value and return a
    // promise of the host's answer; it exists before any page script of
    // every document (Archicad).
    virtual void DefineObject(const std::string& name, const std::vector<std::string>& functions) = 0;
};

struct PaletteInfo {
    std::string title;
    int width = 0;
    int height = 0;
};

// Everything a host mode is handed to play its part.
struct HostSetting {
    std::string pluginPath;
    std::filesystem::path root;             // the simulated drive C:
    DrawingSetting view;                    // what the current view shows
    PalettePage* page = nullptr;
    DialogPolicy* dialogs = nullptr;
    Transcript* transcript = nullptr;
    LiveDialogs* liveDialogs = nullptr;     // the test answers dialogs as they open
};

// A dialog's transcript record, the same fields with the same meaning on
// both hosts: its kind, its title, the folder it opens in (the host's text)
// and the bare file name it presets (null when the host gave none), and the
// answer, whose places are in the host's Windows form, as the host handed
// them to the plug-in.
nlohmann::json DialogRecord(const simhost::SimulatedDrive& drive, DialogKind kind,
                            const std::optional<std::string>& title, const std::optional<std::string>& folder,
                            const std::optional<std::string>& fileName, const DialogChoice& choice);

// Where both hosts ask for a dialog's answer: the test first when it answers
// live, then the dialogs file, then the automatic policy. The dialog is
// recorded with its answer (and, when asked live, what became of the live
// answer). `preselected` is the host path text a save dialog starts with.
DialogChoice AnswerDialog(const HostSetting& setting, const simhost::SimulatedDrive& drive, DialogKind kind,
                          const std::optional<std::string>& title, const std::optional<std::string>& folder,
                          const std::optional<std::string>& fileName, const std::string& preselected);

// A host path text split at its last separator ("\" or "/"): the folder
// (nothing when the text has none) and the name after it.
std::pair<std::optional<std::string>, std::string> SplitHostPath(const std::string& text);

class HostMode {
public:
    virtual ~HostMode() = default;
    virtual const char* Name() const = 0;

    // Loads the plug-in the host's way and opens the palette through its
    // menu command; the host then loads the page address.
    virtual void OpenPalette() = 0;
    virtual PaletteInfo Palette() = 0;
    // The page at the loaded address finished loading.
    virtual void PageLoaded() {}
    // A call from the page ({"name", "args"} or {"object", "name", "value"}).
    // The answer the page function gives back: nothing (null), or
    // {"result": value} / {"error": text} for a promise.
    virtual nlohmann::json Call(const nlohmann::json& request) = 0;
    // Moves what the host recorded since the last time into the transcript
    // (reports, opened addresses, shell opens).
    virtual void CollectRecords() = 0;
};

std::unique_ptr<HostMode> MakeVectorworksMode(const HostSetting& setting);
std::unique_ptr<HostMode> MakeArchicadMode(const HostSetting& setting);

}  // namespace hostsim

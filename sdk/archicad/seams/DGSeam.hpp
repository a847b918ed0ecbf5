#pragma once
// Stand-in only: the simulated host's side of the dialog manager. It sees
// everything the dialog manager does on the add-on's behalf and answers the
// file dialogs. Texts are UTF-8; paths in requests are native, paths in
// answers are host path texts (they become locations as IO::Location(text)
// makes them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DGBrowser.hpp"
#include "DGModule.hpp"

namespace DG {

struct FileDialogRequest {
    int type = 0;
    std::string title;
    std::optional<std::string> okText;
    std::optional<std::string> folder;
    std::optional<std::string> selectedFile;
    bool selectOption = false;
};

struct FileDialogAnswer {
    bool confirmed = false;
    std::vector<std::string> files;
    std::string folder;  // empty: the dialog yields an empty location
};

class DG_DLL_EXPORT HostSeam {
public:
    virtual ~HostSeam();
    virtual void BrowserLoadURL(const Browser& browser, const std::string& url) = 0;
    // The script as the host string holds it (UTF-16): a long one need not
    // be copied on its way to the page.
    virtual void BrowserExecuteJS(const Browser& browser, std::u16string_view script) = 0;
    virtual void BrowserRegisterObject(const Browser& browser, const JS::Object& object) = 0;
    virtual FileDialogAnswer InvokeFileDialog(const FileDialogRequest& request) = 0;
    virtual void ItemResized(const Item& item, Int32 horizontalChange, Int32 verticalChange);
    virtual void MoveResizeItems(const Dialog& dialog, bool begin);
    virtual void ItemsEnabled(const Panel& panel, bool enabled);
    virtual void VisibilityChanged(const ModelessBase& window, bool visible);
};

DG_DLL_EXPORT void InstallHostSeam(HostSeam* seam);

// What the simulated host does to the add-on's windows.
struct DG_DLL_EXPORT Simulation {
    static Palette* FindPalette(const GS::Guid& guid);
    static Browser* FindBrowser(Panel& panel);
    static void DeliverResize(Palette& palette, Int32 horizontalChange, Int32 verticalChange);
    // Answers whether an observer accepted the request.
    static bool DeliverCloseRequest(Palette& palette);
};

}  // namespace DG

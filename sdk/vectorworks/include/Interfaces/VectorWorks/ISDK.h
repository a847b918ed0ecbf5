#pragma once
// The host's main interface: the host operations the plug-in calls. A
// singleton of the host's, bound into gSDK at every entry call.

#include "Interfaces/VectorWorks/Filing/IFileIdentifier.h"
#include "Interfaces/VectorWorks/Filing/IFolderIdentifier.h"
#include "Kernel/Core/MCGeometry.h"

namespace VectorWorks {

using namespace VectorWorks::Filing;

// What an image export of the current view is asked for.
struct SExportImageOptions {
    ViewRect fExportRect;  // empty: the whole view
    bool fUpdateVewports;
    bool fResetAllPlugIns;
    bool fExportGeoreferencing;

    SExportImageOptions() {
        fUpdateVewports = fResetAllPlugIns = true;
        fExportGeoreferencing = false;
    }
};

// {9C3E6ED0-8290-410F-9984-0C44B71702ED}
static const VWIID IID_SDK = {0x9C3E6ED0, 0x8290, 0x410F, {0x99, 0x84, 0x0C, 0x44, 0xB7, 0x17, 0x02, 0xED}};

class DYNAMIC_ATTRIBUTE ISDK : public IVWSingletonUnknown {
public:
    // Opens the address in the system's default browser.
    virtual bool VCOM_CALLTYPE OpenURL(const TXString& url) = 0;
    // The text under resourceStringIdentifier in the resource file
    // resourceIdentifier ("<package>/Strings/<file>.vwstrings"); empty when
    // there is none.
    virtual void VCOM_CALLTYPE GetVWResourceString(TXString& outValue, const char* resourceIdentifier,
                                                   const char* resourceStringIdentifier,
                                                   EEmptyHandling allowEmpty) = 0;
    // Writes the current view as an image into the file; done on return.
    virtual bool VCOM_CALLTYPE ExportImage(IFileIdentifier* fileID, const SExportImageOptions& options) = 0;
    // Shows or hides the web palette of that extension, creating it when needed.
    virtual bool VCOM_CALLTYPE SetWebPaletteVisibility(const VWIID& iidWebPalette, bool visible) = 0;
    // Whether a document is open and ready for work on it.
    virtual bool VCOM_CALLTYPE IsDocumentReady() = 0;
};

}  // namespace VectorWorks

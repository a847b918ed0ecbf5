#pragma once
// What the host offers a plug-in: the callback it is handed at entry, the
// service table behind it and the main SDK interface.

#include "vwsdk/Files.h"
#include "vwsdk/TXString.h"
#include "vwsdk/VCOM.h"

inline constexpr VWIID IID_VectorworksSDK = {0x9C3E6ED0, 0x8290, 0x410F, {0x99, 0x84, 0x0C, 0x44, 0xB7, 0x17, 0x02, 0xED}};

class IVWServiceTable {
public:
    // 0 and an object with one reference for the caller, else non-zero.
    virtual Sint32 MakeObject(const VWIID& iid, IVWUnknown** outObject) = 0;
    virtual Sint32 RegisterExtension(void* moduleInfo, const VWIID& extension, const VWIID& category,
                                     bool enabled) = 0;
    virtual void LastReferenceGone(IVWUnknown* object) = 0;
    // The host memory partition host strings come from; 0 = bound.
    virtual Sint32 BindMemoryPartition(const char* name) = 0;
    // A host-owned plug-in object was destroyed (after a release request).
    virtual void ObjectDestroyed(IVWUnknown* object) = 0;

protected:
    ~IVWServiceTable() = default;
};

// Handed to every entry call; valid for the module's whole life.
class IVWHostCallback {
public:
    virtual IVWServiceTable* GetServiceTable(Sint32 moduleVersion) = 0;

protected:
    ~IVWHostCallback() = default;
};
using CallBackPtr = IVWHostCallback*;

// What the view export is asked for: eight zero bytes, then three flags.
struct ViewExportOptions {
    Uint8 fReserved[8] = {};
    bool fFlags[3] = {};
};

class ISDK : public IVWUnknown {
public:
    // Whether the current view may be captured now.
    virtual bool IsViewCaptureAllowed() = 0;
    // Writes the current view as an image into the file; done on return.
    virtual Sint32 ExportViewImage(IFileIdentifier* file, const ViewExportOptions& options) = 0;
    // Opens the address in the system's default browser.
    virtual bool OpenURLInDefaultBrowser(const TXString& address) = 0;
    // Shows the web palette of that extension, creating it when needed.
    virtual Sint32 ShowWebPalette(const VWIID& paletteExtension, bool show, void* menuContext) = 0;
};

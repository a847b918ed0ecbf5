#pragma once
// The host's open and save dialog. Made by identifier with one reference for
// the caller.

#include "Kernel/API/MiniCadHookIntf.h"
#include "Kernel/Base/TypesString.h"

namespace VectorWorks {
namespace Filing {

class IFolderIdentifier;
class IFileIdentifier;

// {885F311B-3795-11DB-9C35-00508D5E9851}
static const VWIID IID_FileChooserDialog = {0x885F311B, 0x3795, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};

class DYNAMIC_ATTRIBUTE IFileChooserDialog : public IVWUnknown {
public:
    virtual VCOMError VCOM_CALLTYPE SetTitle(const TXString& title) = 0;
    virtual VCOMError VCOM_CALLTYPE SetDefaultFileName(const TXString& name) = 0;
    // Read when the dialog runs: the caller keeps its reference until then.
    virtual VCOMError VCOM_CALLTYPE SetInitialFolder(IFolderIdentifier* pFolderID) = 0;
    // A new file identifier for the chosen file, with one reference for the
    // caller, into *ppOutFileID; the slot is overwritten, never released.
    virtual VCOMError VCOM_CALLTYPE GetSelectedFileName(Uint32 fileIndex, IFileIdentifier** ppOutFileID) = 0;
    // kVCOMError_NoError when the user confirmed.
    virtual VCOMError VCOM_CALLTYPE RunOpenDialog() = 0;
    virtual VCOMError VCOM_CALLTYPE RunSaveDialog() = 0;
};

typedef VCOMPtr<IFileChooserDialog> IFileChooserDialogPtr;

}  // namespace Filing
}  // namespace VectorWorks

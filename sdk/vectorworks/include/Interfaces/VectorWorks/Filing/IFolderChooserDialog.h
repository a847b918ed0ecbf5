#pragma once
// The host's folder dialog. Made by identifier with one reference for the
// caller.

#include "Interfaces/VectorWorks/Filing/IFileIdentifier.h"

namespace VectorWorks {
namespace Filing {

// {A162E405-E859-4E0C-B5C8-959C9BEC0565}
static const VWIID IID_FolderChooserDialog = {0xA162E405, 0xE859, 0x4E0C, {0xB5, 0xC8, 0x95, 0x9C, 0x9B, 0xEC, 0x05, 0x65}};

class DYNAMIC_ATTRIBUTE IFolderChooserDialog : public IVWUnknown {
public:
    virtual VCOMError VCOM_CALLTYPE SetTitle(const TXString& title) = 0;
    // A new folder identifier for the chosen folder, with one reference for
    // the caller, into *ppOutFolderID.
    virtual VCOMError VCOM_CALLTYPE GetSelectedPath(IFolderIdentifier** ppOutFolderID) = 0;
    // The folder the dialog starts in; read when it runs.
    virtual VCOMError VCOM_CALLTYPE SetSelectedPath(IFolderIdentifier* pFolderID) = 0;
    // kVCOMError_NoError when the user confirmed.
    virtual VCOMError VCOM_CALLTYPE RunDialog() = 0;
};

typedef VCOMPtr<IFolderChooserDialog> IFolderChooserDialogPtr;

}  // namespace Filing
}  // namespace VectorWorks

#pragma once
// A folder, named by full path or by one of the host's base folders. Made by
// identifier (GS_VWQueryInterface) with one reference for the caller.

#include "Kernel/API/MiniCadHookIntf.h"
#include "Kernel/Base/TypesString.h"
#include "Kernel/Core/FolderSpecifiers.h"

namespace VectorWorks {
namespace Filing {

// {C06DFE83-3791-11DB-9C35-00508D5E9851}
static const VWIID IID_FolderIdentifier = {0xC06DFE83, 0x3791, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};

class DYNAMIC_ATTRIBUTE IFolderIdentifier : public IVWUnknown {
public:
    // A full path text; kVCOMError_NoError once set.
    virtual VCOMError VCOM_CALLTYPE Set(const TXString& fullPath) = 0;
    // A base folder (per user or shared) and a relative sub-folder.
    virtual VCOMError VCOM_CALLTYPE Set(EFolderSpecifier folderSpec, bool bUserFolder,
                                        const TXString& subFolderName) = 0;
    // kVCOMError_NoError when the question was answered; outValue is then the answer.
    virtual VCOMError VCOM_CALLTYPE ExistsOnDisk(bool& outValue) = 0;
    virtual VCOMError VCOM_CALLTYPE GetFullPath(TXString& outPath) = 0;
    virtual VCOMError VCOM_CALLTYPE CreateOnDisk() = 0;
};

typedef VCOMPtr<IFolderIdentifier> IFolderIdentifierPtr;

}  // namespace Filing
}  // namespace VectorWorks

#pragma once
// A file: a folder identifier and a file name. Made by identifier with one
// reference for the caller, or handed out by a file dialog.

#include "Interfaces/VectorWorks/Filing/IFolderIdentifier.h"

namespace VectorWorks {
namespace Filing {

// {B4B088B1-3793-11DB-9C35-00508D5E9851}
static const VWIID IID_FileIdentifier = {0xB4B088B1, 0x3793, 0x11DB, {0x9C, 0x35, 0x00, 0x50, 0x8D, 0x5E, 0x98, 0x51}};

class DYNAMIC_ATTRIBUTE IFileIdentifier : public IVWUnknown {
public:
    virtual VCOMError VCOM_CALLTYPE Set(IFolderIdentifier* pFolderID, const TXString& fileName) = 0;
    virtual VCOMError VCOM_CALLTYPE GetFileFullPath(TXString& outPath) = 0;
};

typedef VCOMPtr<IFileIdentifier> IFileIdentifierPtr;

}  // namespace Filing
}  // namespace VectorWorks

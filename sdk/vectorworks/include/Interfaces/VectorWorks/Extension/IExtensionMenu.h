#pragma once
// A menu command extension: what the host shows in its menus.

#include "Interfaces/VectorWorks/Extension/IExtension.h"

namespace VectorWorks {
namespace Extension {

// {74253F0F-AC9A-4411-9BC1-D388D4AD97D0}
static const VWGroupID GROUPID_ExtensionMenu = {0x74253F0F, 0xAC9A, 0x4411, {0x9B, 0xC1, 0xD3, 0x88, 0xD4, 0xAD, 0x97, 0xD0}};

class DYNAMIC_ATTRIBUTE IExtensionMenu : public IExtension {
public:
    virtual const TXString& VCOM_CALLTYPE GetTitle() = 0;
    virtual const TXString& VCOM_CALLTYPE GetCategory() = 0;
    virtual const TXString& VCOM_CALLTYPE GetHelpText() = 0;
    // The command's own help identifier (size_t(-1)) or that of one of its items.
    virtual const TXString& VCOM_CALLTYPE GetOverrideHelpID(size_t chunkIndex = size_t(-1)) = 0;
    virtual void VCOM_CALLTYPE GetNeedsFlags(EMenuEnableFlags& outNeeds, EMenuEnableFlags& outNeedsNot) = 0;
    virtual void VCOM_CALLTYPE GetVersionInfo(Sint16& outCreated, Sint16& outModified, Sint16& outRetired) = 0;
};

// How a menu command's item list is made.
enum EMenuChunkType {
    eMenuChunkType_Regular,
};

}  // namespace Extension
}  // namespace VectorWorks

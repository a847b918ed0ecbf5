#pragma once
// Base of the system's own dialogs.

#include "DGDefs.h"

namespace DG {

class DG_DLL_EXPORT SystemDialog {
public:
    virtual ~SystemDialog();
};

}  // namespace DG

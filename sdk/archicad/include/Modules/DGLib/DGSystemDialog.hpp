#pragma once
// Base of the system's own dialogs.

#include "DGDefs.h"

namespace DG {

class DG_DLL_EXPORT SystemDialog {
public:
    virtual ~SystemDialog();

    // True when the user confirmed; modal.
    bool Invoke();
    void SetTitle(const GS::UniString& title);
    void SetOKButtonText(const GS::UniString& text);

protected:
    virtual bool InvokeImpl() = 0;
    const GS::UniString& GetTitleText() const { return title_; }
    const GS::UniString& GetOKButtonText() const { return okText_; }

private:
    GS::UniString title_;
    GS::UniString okText_;
};

}  // namespace DG

#pragma once
// What a JavaScript function call hands its handler besides the arguments.

#include "Kernel/API/MiniCadHookIntf.h"

namespace VectorWorks {
namespace UI {

// Lets a handler call back into the page (functions passed as arguments,
// promises). The plug-in answers through scripts only and never uses it.
class DYNAMIC_ATTRIBUTE IJSFunctionCallbackContext {
public:
    virtual ~IJSFunctionCallbackContext() {}
};

}  // namespace UI
}  // namespace VectorWorks

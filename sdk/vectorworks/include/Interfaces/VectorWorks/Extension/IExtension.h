#pragma once
// What every extension offers the host, and the menu command's event sink.

#include "Kernel/API/MiniCadCallBacks.h"
#include "Kernel/API/MiniCadHookIntf.h"
#include "Kernel/Base/TypesString.h"

namespace VectorWorks {
namespace Extension {

typedef VWIID TSinkIID;

// What an extension hands out by sink identifier.
class DYNAMIC_ATTRIBUTE IEventSink : public IVWUnknown {};

class DYNAMIC_ATTRIBUTE IExtension : public IVWUnknown {
public:
    virtual const TXString& VCOM_CALLTYPE GetUniversalName() = 0;
    virtual Sint32 VCOM_CALLTYPE GetVersion() = 0;
    // The sink for iid, or null; the caller releases what it gets.
    virtual IEventSink* VCOM_CALLTYPE QueryEventSink(const TSinkIID& iid) = 0;
};

// {07ECFCEE-F6FF-4B66-8834-9DEB295F3605}
static const TSinkIID IID_MenuEventSink = {0x07ECFCEE, 0xF6FF, 0x4B66, {0x88, 0x34, 0x9D, 0xEB, 0x29, 0x5F, 0x36, 0x05}};

class DYNAMIC_ATTRIBUTE IMenuEventSink : public IEventSink {
public:
    // The host's message to the command; the answer depends on the message.
    virtual Sint32 VCOM_CALLTYPE Execute(MenuMessage* message) = 0;
};

}  // namespace Extension
}  // namespace VectorWorks

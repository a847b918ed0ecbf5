#pragma once
// What plug-in extensions offer the host: the extension base, the web palette
// with its JavaScript provider and the page objects that come with it, and the
// menu command with its event sink. Operations are in the host's slot order.

#include <vector>

#include <nlohmann/json.hpp>

#include "vwsdk/TXString.h"
#include "vwsdk/VCOM.h"

// Categories extensions are registered under.
inline constexpr VWIID IID_ExtensionMenu = {0x74253F0F, 0xAC9A, 0x4411, {0x9B, 0xC1, 0xD3, 0x88, 0xD4, 0xAD, 0x97, 0xD0}};
inline constexpr VWIID IID_ExtensionWebPalette = {0x8F7B5F97, 0xE009, 0x43A5, {0x86, 0x6C, 0xB8, 0x05, 0xD6, 0x69, 0x8F, 0xF9}};
// Sinks the host asks extensions for.
inline constexpr VWIID IID_WebJavaScriptProvider = {0x7F0F75CE, 0xA669, 0x4FCC, {0x95, 0x6D, 0x44, 0x28, 0xA2, 0x71, 0x4C, 0x6C}};
inline constexpr VWIID IID_MenuEventSink = {0x3E1B5A2C, 0x9F4D, 0x4C7E, {0x8A, 0x61, 0x2D, 0x0B, 0x7C, 0x5E, 0x9F, 0x13}};

class IEventSink : public IVWUnknown {};

class IExtension : public IVWUnknown {
public:
    virtual const TXString& GetUniversalName() = 0;
    virtual Sint32 GetVersion() = 0;
    // A sink with one reference added for the host, or null.
    virtual IEventSink* QueryEventSink(const TSinkIID& iid) = 0;
};

// --- Web palette ----------------------------------------------------------------

// Runs script text in the palette's page. Borrowed: the host keeps it alive
// as long as the page.
class IWebJSScriptRunner {
public:
    virtual void RunScript(const TXString& script) = 0;

protected:
    ~IWebJSScriptRunner() = default;
};

// Handed to the provider while the host prepares the page.
class IWebJSDefinitionContext {
public:
    virtual IWebJSScriptRunner* GetScriptRunner() = 0;
    virtual void RunScript(const TXString& script) = 0;
    // The page gets a function under this full dotted name; its calls come
    // back to the provider under the same name.
    virtual void RegisterFunction(const TXString& fullName) = 0;

protected:
    ~IWebJSDefinitionContext() = default;
};

class IWebJavaScriptProvider : public IEventSink {
public:
    virtual void DefineFunctions(IWebJSDefinitionContext* context) = 0;
    virtual void OnFunctionCall(const TXString& name, const std::vector<nlohmann::json>& arguments) = 0;
    virtual void OnPageUnloading() {}
};

class IExtensionWebPalette : public IExtension {
public:
    virtual TXString GetTitle() = 0;
    virtual TXString GetHelpText() { return TXString(); }
    virtual TXString GetInitialURL() = 0;
    virtual bool GetDefaultSize(Uint16& outWidth, Uint16& outHeight) = 0;
    virtual bool IsFloatingOnly() { return false; }
};

// --- Menu command ------------------------------------------------------------------

// The message that runs a menu command; its context goes on to show-palette.
inline constexpr Sint32 kMenuMessageDoCommand = 3;

class IMenuEventSink : public IEventSink {
public:
    // Answers 0 when handled.
    virtual Sint32 HandleMessage(Sint32 message, void* context) = 0;
};

class IExtensionMenu : public IExtension {
public:
    virtual TXString GetTitle() = 0;
    virtual TXString GetCategory() = 0;
    virtual TXString GetHelpText() = 0;
    virtual void GetFlags(Uint16& outFirst, Uint16& outSecond) = 0;
    virtual void GetVersions(Uint16& outCreated, Uint16& outModified, Uint16& outRetired) = 0;
    virtual TXString GetChunkText(Sint32 chunkIndex) = 0;
};

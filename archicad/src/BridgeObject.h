#pragma once
// The ACAPI object the page calls: its registration with the palette's
// browser, the host registration scripts and the boundary every failing
// handler reports through. The page's values are read in ArgumentText.h.

#include <exception>
#include <string>

#include "ArgumentText.h"
#include "APIEnvir.h"  // before any header of the kit
#include "JSValues.hpp"

class BrowserPalette;

// Builds ACAPI with its seven functions and hands it to the palette's browser.
void RegisterBridgeObject(BrowserPalette& palette);

// registerAppRequest: host name and version, operating system, client version.
void SendHostRegistration(BrowserPalette& palette);

// The text of DATA 100; empty when the add-on has none.
GS::UniString LoadClientVersion();

// The error text, in the host's report with an alert; nothing goes to the page.
void ReportHandlerError(const std::string& context, const std::exception& error);

// Runs a handler body; standard exceptions end it with a report. The host's
// own exceptions pass on to the browser.
template <class Body>
void RunHandler(const char* context, Body&& body) {
    try {
        body();
    } catch (const std::exception& error) {
        ReportHandlerError(context, error);
    }
}

// Runs a UTF-8 script in the palette's page.
void RunPageScript(BrowserPalette& palette, const std::string& script);

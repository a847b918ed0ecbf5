#pragma once
// The ACAPI object the page calls: its registration with the palette's
// browser, the reading of the page's values, the host registration scripts
// and the boundary every failing handler reports through.

#include <exception>
#include <optional>
#include <string>

#include "JavascriptEngine/JavascriptEngine.h"

class BrowserPalette;

// Builds ACAPI with its seven functions and hands it to the palette's browser.
void RegisterBridgeObject(BrowserPalette& palette);

// A string value's text; the empty text for no value and for other plain
// values. Raises GS::ClassCastException for an array, object or function.
GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter);

// The texts of an array of string values, in order; nothing for no value.
// Raises GS::ClassCastException for a non-array or an item that is no plain
// value, GS::NullReferenceException for an empty item.
std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter);

// Whether the array's item at index is a string value (an empty one too);
// false for other plain values, an empty item or no such item.
bool ArgumentItemIsText(const GS::Ref<JS::Base>& parameter, UIndex index);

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

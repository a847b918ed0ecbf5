#pragma once
// What a browser control offers: a page to load, scripts to run in it, and
// native objects the page can call.

#include "JSValues.hpp"
#include "Ref.hpp"

class JAVASCRIPT_ENGINE_DLL_EXPORT JavascriptEngine {
public:
    JavascriptEngine();
    virtual ~JavascriptEngine();
    virtual void LoadURL(const GS::UniString& url) = 0;
    virtual bool ExecuteJS(const GS::UniString& jsCode) = 0;
    // The engine keeps the object for as long as it lives.
    virtual bool RegisterAsynchJSObject(GS::Ref<JS::Object> obj) = 0;
};

#pragma once
// The browser control item.

#include "DGItem.hpp"
#include "DGPanel.hpp"
#include "JSValues.hpp"
#include "JavascriptEngine.hpp"

namespace DG {

class DG_DLL_EXPORT Browser : public Item, public JavascriptEngine {
public:
    Browser(const Panel& panel, short item);
    ~Browser() override;

    void LoadURL(const GS::UniString& url) override;
    bool ExecuteJS(const GS::UniString& jsCode) override;
    bool RegisterAsynchJSObject(GS::Ref<JS::Object> obj) override;

    // Host side: the objects the page can call.
    const GS::Array<GS::Ref<JS::Object>>& GetRegisteredObjects() const noexcept { return objects_; }

private:
    GS::Array<GS::Ref<JS::Object>> objects_;
};

}  // namespace DG

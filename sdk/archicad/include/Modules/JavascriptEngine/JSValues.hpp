#pragma once
// The host's JavaScript values as the browser control hands them to an
// add-on and takes them back: plain values, arrays, functions with a native
// callback, and named objects holding functions.

#include <functional>

#include "Array.hpp"
#include "Ref.hpp"
#include "UniString.hpp"

#if defined(JAVASCRIPTENGINE_BUILDING)
#define JAVASCRIPT_ENGINE_DLL_EXPORT ACSDK_EXPORT
#else
#define JAVASCRIPT_ENGINE_DLL_EXPORT ACSDK_IMPORT
#endif

namespace JS {

class JAVASCRIPT_ENGINE_DLL_EXPORT Base : public GS::ManagedObject {
public:
    Base();
    virtual ~Base();
};

class JAVASCRIPT_ENGINE_DLL_EXPORT Function : public Base {
public:
    Function(const GS::UniString& name, const std::function<GS::Ref<Base>(GS::Ref<Base>)>& callBack);
    virtual ~Function();

    // Host side: the name, and what the browser does when the page calls it.
    const GS::UniString& GetName() const noexcept { return name_; }
    GS::Ref<Base> Call(GS::Ref<Base> parameter) const;

private:
    GS::UniString name_;
    std::function<GS::Ref<Base>(GS::Ref<Base>)> callBack_;
};

class JAVASCRIPT_ENGINE_DLL_EXPORT Object : public Base {
public:
    Object(const GS::UniString& name);
    virtual ~Object();

    // The object keeps a counted reference to the function.
    void AddItem(GS::Ref<Function> function);

    // Host side: the name and the functions in the order they were added.
    const GS::UniString& GetName() const noexcept { return name_; }
    const GS::Array<GS::Ref<Function>>& GetFunctions() const noexcept { return functions_; }

private:
    GS::UniString name_;
    GS::Array<GS::Ref<Function>> functions_;
};

class JAVASCRIPT_ENGINE_DLL_EXPORT Array : public Base {
public:
    Array();
    virtual ~Array();
    void AddItem(GS::Ref<Base> item);
    const GS::Array<GS::Ref<Base>>& GetItemArray() const;

private:
    GS::Array<GS::Ref<Base>> items_;
};

class JAVASCRIPT_ENGINE_DLL_EXPORT Value : public Base {
public:
    enum ValueType { DEFAULT = 0, BOOL, INTEGER, UINTEGER, DOUBLE, STRING };

    Value() = default;  // DEFAULT: the page's undefined
    Value(bool boolValue);
    Value(Int32 intValue);
    Value(UInt32 uintValue);
    Value(double doubleValue);
    Value(const GS::UniString& stringValue);
    Value(const char* cStrValue);
    virtual ~Value();

    bool GetBool() const;
    Int32 GetInteger() const;
    UInt32 GetUInteger() const;
    double GetDouble() const;
    // The text of a string value; the empty text for every other type.
    const GS::UniString& GetString() const;
    ValueType GetType() const;

private:
    ValueType valueType_ = DEFAULT;
    bool boolValue_ = false;
    Int32 intValue_ = 0;
    UInt32 uintValue_ = 0;
    double doubleValue_ = 0;
    GS::UniString stringValue_;
};

}  // namespace JS

#pragma once
// The host's JavaScript values as the browser control hands them to an
// add-on and takes them back: plain values, arrays, functions with a native
// callback, and named objects holding functions.

#include <functional>

#include "GSRoot/GSRoot.h"

#if defined(JAVASCRIPTENGINE_BUILDING)
#define JSENGINE_DLL ACSDK_EXPORT
#else
#define JSENGINE_DLL ACSDK_IMPORT
#endif

namespace JS {

class JSENGINE_DLL Base : public GS::ManagedObject {
public:
    Base();
    virtual ~Base();
};

class JSENGINE_DLL Value : public Base {
public:
    // Type numbers as the host answers them.
    enum ValueType { UNDEFINED = 0, BOOL = 1, INTEGER = 2, UINTEGER = 3, DOUBLE = 4, STRING = 5 };

    Value();  // undefined
    explicit Value(bool value);
    explicit Value(Int32 value);
    explicit Value(double value);
    explicit Value(const GS::UniString& value);
    explicit Value(const char* value);
    ~Value() override;

    ValueType GetType() const noexcept { return type_; }
    bool GetBool() const noexcept { return type_ == BOOL && bool_; }
    Int32 GetInteger() const noexcept { return type_ == INTEGER ? integer_ : 0; }
    double GetDouble() const noexcept;
    // The text of a string value; the empty text for every other type.
    GS::UniString GetString() const;

private:
    ValueType type_ = UNDEFINED;
    bool bool_ = false;
    Int32 integer_ = 0;
    double double_ = 0;
    GS::UniString string_;
};

class JSENGINE_DLL Array : public Base {
public:
    Array();
    ~Array() override;
    void AddItem(const GS::Ref<Base>& item);
    const GS::Array<GS::Ref<Base>>& GetItemArray() const noexcept { return items_; }

private:
    GS::Array<GS::Ref<Base>> items_;
};

class JSENGINE_DLL Function : public Base {
public:
    using Callback = std::function<GS::Ref<Base>(GS::Ref<Base>)>;
    Function(const GS::UniString& name, Callback callback);
    ~Function() override;

    const GS::UniString& GetName() const noexcept { return name_; }
    // What the browser does when the page calls the function.
    GS::Ref<Base> Call(GS::Ref<Base> parameter) const;

private:
    GS::UniString name_;
    Callback callback_;
};

class JSENGINE_DLL Object : public Base {
public:
    explicit Object(const GS::UniString& name);
    ~Object() override;

    const GS::UniString& GetName() const noexcept { return name_; }
    // The object keeps a counted reference to the function; order is kept.
    void AddItem(const GS::Ref<Function>& function);
    const GS::Array<GS::Ref<Function>>& GetFunctions() const noexcept { return functions_; }

private:
    GS::UniString name_;
    GS::Array<GS::Ref<Function>> functions_;
};

}  // namespace JS

#include "JavascriptEngine/JavascriptEngine.h"

namespace JS {

Base::Base() = default;
Base::~Base() = default;

Value::Value() = default;
Value::Value(bool value) : type_(BOOL), bool_(value) {}
Value::Value(Int32 value) : type_(INTEGER), integer_(value) {}
Value::Value(double value) : type_(DOUBLE), double_(value) {}
Value::Value(const GS::UniString& value) : type_(STRING), string_(value) {}
Value::Value(const char* value) : type_(STRING), string_(value) {}
Value::~Value() = default;

double Value::GetDouble() const noexcept {
    if (type_ == DOUBLE) return double_;
    if (type_ == INTEGER) return integer_;
    return 0;
}

GS::UniString Value::GetString() const { return type_ == STRING ? string_ : GS::UniString(); }

Array::Array() = default;
Array::~Array() = default;
void Array::AddItem(const GS::Ref<Base>& item) { items_.Push(item); }

Function::Function(const GS::UniString& name, Callback callback) : name_(name), callback_(std::move(callback)) {}
Function::~Function() = default;
GS::Ref<Base> Function::Call(GS::Ref<Base> parameter) const {
    return callback_ ? callback_(std::move(parameter)) : GS::Ref<Base>();
}

Object::Object(const GS::UniString& name) : name_(name) {}
Object::~Object() = default;
void Object::AddItem(const GS::Ref<Function>& function) { functions_.Push(function); }

}  // namespace JS

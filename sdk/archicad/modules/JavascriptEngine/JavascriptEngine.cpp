/*
 * Keeps the JavaScript values the program builds: a Value with a type tag, Array and Object that
 * collect items, and Function that wraps a callback. A Value's getter asked for another type gives
 * false, zero or empty text, so GetType is needed to tell these from real values.
 */
#include "JavascriptEngine.hpp"

namespace JS {
namespace {
// GetString returns a reference, so its empty answer must outlive the call.
const GS::UniString noText;
}

Base::Base() = default;
Base::~Base() = default;

Value::Value(bool boolValue) : valueType_(BOOL), boolValue_(boolValue) {}
Value::Value(Int32 intValue) : valueType_(INTEGER), intValue_(intValue) {}
Value::Value(UInt32 uintValue) : valueType_(UINTEGER), uintValue_(uintValue) {}
Value::Value(double doubleValue) : valueType_(DOUBLE), doubleValue_(doubleValue) {}
Value::Value(const GS::UniString& stringValue) : valueType_(STRING), stringValue_(stringValue) {}
Value::Value(const char* cStrValue) : valueType_(STRING), stringValue_(cStrValue, CC_UTF8) {}
Value::~Value() = default;

bool Value::GetBool() const { return valueType_ == BOOL && boolValue_; }
Int32 Value::GetInteger() const { return valueType_ == INTEGER ? intValue_ : 0; }
UInt32 Value::GetUInteger() const { return valueType_ == UINTEGER ? uintValue_ : 0; }
// Both integer types fit a double exactly, so INTEGER 7 reads as 7.0. The other way is not
// converted: GetInteger of a DOUBLE 7.0 gives 0.
double Value::GetDouble() const {
    switch (valueType_) {
        case DOUBLE: return doubleValue_;
        case INTEGER: return intValue_;
        case UINTEGER: return uintValue_;
        default: return 0;
    }
}
const GS::UniString& Value::GetString() const { return valueType_ == STRING ? stringValue_ : noText; }
Value::ValueType Value::GetType() const { return valueType_; }

Array::Array() = default;
Array::~Array() = default;
void Array::AddItem(GS::Ref<Base> item) { items_.Push(item); }
const GS::Array<GS::Ref<Base>>& Array::GetItemArray() const { return items_; }

Function::Function(const GS::UniString& name, const std::function<GS::Ref<Base>(GS::Ref<Base>)>& callBack)
    : name_(name), callBack_(callBack) {}
Function::~Function() = default;
GS::Ref<Base> Function::Call(GS::Ref<Base> parameter) const {
    // Calling an empty std::function would throw, so a missing callback gives an empty reference.
    return callBack_ ? callBack_(std::move(parameter)) : GS::Ref<Base>();
}

Object::Object(const GS::UniString& name) : name_(name) {}
Object::~Object() = default;
void Object::AddItem(GS::Ref<Function> function) { functions_.Push(function); }

}  // namespace JS

JavascriptEngine::JavascriptEngine() = default;
JavascriptEngine::~JavascriptEngine() = default;

#include "ArgumentText.h"

#include "HostText.h"

namespace {

// The host's StaticCast promises nothing for an object of another type, so
// the type is checked here and a mismatch raises the host's own exception.
template <class T>
GS::Ref<T> CheckedCast(const GS::Ref<JS::Base>& value) {
    if (!value.IsNull() && dynamic_cast<T*>(value.Get()) == nullptr) throw GS::ClassCastException();
    return GS::StaticCast<T>(value);
}

}  // namespace

GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(parameter);
    if (value.IsNull()) return GS::UniString();
    return value->GetType() == JS::Value::STRING ? value->GetString() : GS::UniString();
}

std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Array> array = CheckedCast<JS::Array>(parameter);
    if (array.IsNull()) return std::nullopt;
    GS::Array<GS::UniString> texts;
    for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
        const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(item);
        // An empty item raises the reference's NullReferenceException here.
        const GS::UniString text = value->GetString();
        texts.Push(FromUtf8(ToUtf8(text)));
    }
    return texts;
}

bool ArgumentItemIsText(const GS::Ref<JS::Base>& parameter, UIndex index) {
    const GS::Ref<JS::Array> array = CheckedCast<JS::Array>(parameter);
    if (array.IsNull() || index >= array->GetItemArray().GetSize()) return false;
    const GS::Ref<JS::Value> value = CheckedCast<JS::Value>(array->GetItemArray()[index]);
    return !value.IsNull() && value->GetType() == JS::Value::STRING;
}

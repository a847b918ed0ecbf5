/*
 * Reads texts out of the JavaScript values a handler receives, casting to the expected kind before
 * touching the content. GetArgumentText turns a value that is not a string into the empty text,
 * whereas GetArgumentTextList asks each item for its string without looking at its type.
 * ArgumentItemIsText is what tells a real string item from another plain value.
 */
#include "ArgumentText.h"

#include "HostText.h"

// GS::DynamicCast checks the type: an object of another type raises the
// host's ClassCastException, which no handler catches.

GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Value> value = GS::DynamicCast<JS::Value>(parameter);
    if (value == nullptr) return GS::UniString();
    return value->GetType() == JS::Value::STRING ? value->GetString() : GS::UniString();
}

std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Array> array = GS::DynamicCast<JS::Array>(parameter);
    if (array == nullptr) return std::nullopt;
    GS::Array<GS::UniString> texts;
    for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
        const GS::Ref<JS::Value> value = GS::DynamicCast<JS::Value>(item);
        // An empty item raises the reference's NullReferenceException here.
        const GS::UniString text = value->GetString();
        texts.Push(FromUtf8(ToUtf8(text)));
    }
    return texts;
}

bool ArgumentItemIsText(const GS::Ref<JS::Base>& parameter, UIndex index) {
    const GS::Ref<JS::Array> array = GS::DynamicCast<JS::Array>(parameter);
    // The bound is tested before the item is read: with three items, index 3 already answers
    // false.
    if (array == nullptr || index >= array->GetItemArray().GetSize()) return false;
    const GS::Ref<JS::Value> value = GS::DynamicCast<JS::Value>(array->GetItemArray()[index]);
    return value != nullptr && value->GetType() == JS::Value::STRING;
}

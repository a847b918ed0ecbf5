#include "ArgumentText.h"

GS::UniString GetArgumentText(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Value> value = GS::StaticCast<JS::Value>(parameter);
    if (value.IsNull()) return GS::UniString();
    return value->GetType() == JS::Value::STRING ? value->GetString() : GS::UniString();
}

std::optional<GS::Array<GS::UniString>> GetArgumentTextList(const GS::Ref<JS::Base>& parameter) {
    const GS::Ref<JS::Array> array = GS::StaticCast<JS::Array>(parameter);
    if (array.IsNull()) return std::nullopt;
    GS::Array<GS::UniString> texts;
    for (const GS::Ref<JS::Base>& item : array->GetItemArray()) {
        const GS::Ref<JS::Value> value = GS::StaticCast<JS::Value>(item);
        // An empty item raises the reference's NullReferenceException here.
        const GS::UniString text = value->GetString();
        texts.Push(GS::UniString(text.ToCStr(0, MaxUSize, CC_Default).Get(), CC_Default));
    }
    return texts;
}

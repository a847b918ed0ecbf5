// The Archicad add-on's GetArgumentText and GetArgumentTextList over the
// JavaScript values the browser hands a call, built from the input: texts
// come through whole (a U+0000 included), the shapes outside the contract
// raise the host's own exceptions, and after each run the host's memory
// manager holds no block the readers left behind.
//
// Input: a value in prefix form. One byte gives its kind; a string takes a
// unit count byte and two bytes per unit, an array an item count byte and
// its items (nested up to three levels).

#include <optional>
#include <string>
#include <vector>

#include "ArgumentText.h"
#include "FuzzSupport.h"
#include "JSValues.hpp"
#include "MemoryControl.hpp"

namespace {

enum class Kind { kEmpty, kUndefined, kBool, kInteger, kDouble, kString, kArray, kObject, kFunction };

// What was built, to tell what the readers must answer.
struct Node {
    Kind kind = Kind::kEmpty;
    std::u16string units;  // kString
    std::vector<Node> items;  // kArray
};

class Builder {
public:
    Builder(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    GS::Ref<JS::Base> Build(Node& node, int depth) {
        static constexpr Kind kKinds[] = {Kind::kEmpty,  Kind::kUndefined, Kind::kBool,   Kind::kInteger,
                                          Kind::kDouble, Kind::kString,    Kind::kArray,  Kind::kObject,
                                          Kind::kFunction, Kind::kString,  Kind::kString, Kind::kArray};
        node.kind = kKinds[Byte() % std::size(kKinds)];
        if (node.kind == Kind::kArray && depth >= 3) node.kind = Kind::kString;
        switch (node.kind) {
            case Kind::kEmpty: return GS::Ref<JS::Base>();
            case Kind::kUndefined: return GS::Ref<JS::Base>(new JS::Value());
            case Kind::kBool: return GS::Ref<JS::Base>(new JS::Value((Byte() & 1) != 0));
            case Kind::kInteger: return GS::Ref<JS::Base>(new JS::Value(static_cast<Int32>(Word())));
            case Kind::kDouble: return GS::Ref<JS::Base>(new JS::Value(static_cast<double>(Word()) / 7));
            case Kind::kString: {
                const std::size_t count = Byte();
                for (std::size_t i = 0; i < count && at_ + 1 < size_; ++i)
                    node.units += static_cast<char16_t>(Byte() | Byte() << 8);
                return GS::Ref<JS::Base>(
                    new JS::Value(GS::UniString(std::u16string_view(node.units))));
            }
            case Kind::kArray: {
                GS::Ref<JS::Array> array(new JS::Array());
                const std::size_t count = Byte() % 8;
                node.items.resize(count);
                for (Node& item : node.items) array->AddItem(Build(item, depth + 1));
                return array;
            }
            case Kind::kObject: return GS::Ref<JS::Base>(new JS::Object(GS::UniString("o")));
            case Kind::kFunction: return GS::Ref<JS::Base>(new JS::Function(GS::UniString("f"), nullptr));
        }
        return GS::Ref<JS::Base>();
    }

private:
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word() { return Byte() | Byte() << 8 | Byte() << 16 | static_cast<std::uint32_t>(Byte()) << 24; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool IsPlainValue(Kind kind) { return kind != Kind::kEmpty && kind != Kind::kArray && kind != Kind::kObject && kind != Kind::kFunction; }

std::u16string UnitsOf(const GS::UniString& text) {
    const auto units = text.ToUStr();
    return std::u16string(reinterpret_cast<const char16_t*>(units.Get()), text.GetLength());
}

enum class Outcome { kValue, kClassCast, kNullReference };

template <class Read>
Outcome Run(Read&& read) {
    try {
        read();
        return Outcome::kValue;
    } catch (const GS::ClassCastException&) {
        return Outcome::kClassCast;
    } catch (const GS::NullReferenceException&) {
        return Outcome::kNullReference;
    }
}

void CheckText(const GS::Ref<JS::Base>& parameter, const Node& node) {
    GS::UniString text;
    const Outcome outcome = Run([&] { text = GetArgumentText(parameter); });
    if (node.kind == Kind::kEmpty || IsPlainValue(node.kind)) {
        FUZZ_CHECK(outcome == Outcome::kValue);
        FUZZ_CHECK(UnitsOf(text) == (node.kind == Kind::kString ? node.units : std::u16string()));
    } else {
        FUZZ_CHECK(outcome == Outcome::kClassCast);
    }
}

void CheckTextList(const GS::Ref<JS::Base>& parameter, const Node& node) {
    std::optional<GS::Array<GS::UniString>> list;
    const Outcome outcome = Run([&] { list = GetArgumentTextList(parameter); });
    if (node.kind == Kind::kEmpty) {
        FUZZ_CHECK(outcome == Outcome::kValue && !list.has_value());
        return;
    }
    if (node.kind != Kind::kArray) {
        FUZZ_CHECK(outcome == Outcome::kClassCast);
        return;
    }
    // The first item that is no plain value decides.
    for (const Node& item : node.items) {
        if (item.kind == Kind::kEmpty) return FUZZ_CHECK(outcome == Outcome::kNullReference);
        if (!IsPlainValue(item.kind)) return FUZZ_CHECK(outcome == Outcome::kClassCast);
    }
    FUZZ_CHECK(outcome == Outcome::kValue && list.has_value());
    FUZZ_CHECK(list->GetSize() == node.items.size());
    for (UIndex i = 0; i < list->GetSize(); ++i) {
        const std::u16string& sent = node.items[i].units;  // empty for other plain values
        const std::u16string got = UnitsOf((*list)[i]);
        // Through the 8-bit default code a lone surrogate, which no character
        // code holds, becomes U+FFFD; every character, U+0000 too, survives.
        FUZZ_CHECK(got == sent || got == fuzz::WithLoneSurrogatesReplaced(sent));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t blocksBefore = acsdk::MemoryControl::LiveAllocations();
    {
        Node node;
        const GS::Ref<JS::Base> parameter = Builder(data, size).Build(node, 0);
        CheckText(parameter, node);
        CheckTextList(parameter, node);
    }
    FUZZ_CHECK(acsdk::MemoryControl::LiveAllocations() == blocksBefore);
    return 0;
}

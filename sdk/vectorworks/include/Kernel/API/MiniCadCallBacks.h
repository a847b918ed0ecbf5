#pragma once
// Menu command conditions and the messages the host sends a menu command.

#include <cstdint>

#include "Kernel/Base/TypesBase.h"

// When the host enables a menu command: the conditions it needs, and those
// it must not have. The named conditions are defined by the SDK library.
class EMenuEnableFlags {
public:
    constexpr EMenuEnableFlags() : fBits(0) {}
    constexpr explicit EMenuEnableFlags(uint16_t bits) : fBits(bits) {}

    const EMenuEnableFlags operator|(const EMenuEnableFlags& other) const { return EMenuEnableFlags(fBits | other.fBits); }
    bool operator==(const EMenuEnableFlags& other) const { return fBits == other.fBits; }

    uint16_t GetRawValue() const { return fBits; }

private:
    uint16_t fBits;

public:
    static const EMenuEnableFlags None;
    static const EMenuEnableFlags DocIsActive;  // a document is open
};

// --- Messages --------------------------------------------------------------------

struct MenuMessage {
    virtual ~MenuMessage() {}

    Sint32 fAction;

protected:
    MenuMessage() {}
};

// Which item of a menu command a message is about.
struct MenuChunkInfo : public MenuMessage {
    short menuID;
    short itemID;
    short modifiers;
    short chunkIndex;

protected:
    MenuChunkInfo() {
        menuID = 0;
        itemID = 0;
        modifiers = 0;
        chunkIndex = 0;
    }
};

// The user chose the command: run it.
struct MenuDoInterfaceMessage : public MenuChunkInfo {
    enum { kAction = 3 };

    MenuDoInterfaceMessage() { fAction = MenuDoInterfaceMessage::kAction; }
    MenuDoInterfaceMessage(short inChunkIndex) {
        fAction = MenuDoInterfaceMessage::kAction;
        chunkIndex = inChunkIndex;
    }
};

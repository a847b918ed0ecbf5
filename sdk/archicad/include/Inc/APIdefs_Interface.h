#pragma once
// Menu items and modeless palettes.

#include "Definitions.hpp"

#define API_MenuItemChecked 0x00000002

struct API_MenuItemRef {
    short menuResID;
    short filler_1;
    Int32 itemIndex;
    Int32 filler_2[2];
};

// What the host asks of a modeless palette it manages. The host may send
// numbers the add-on does not know: every int is a value of the type (as
// with the kit's compiler, whose enums are ints).
typedef enum : int {
    APIPalMsg_ClosePalette = 1,        // close the palette
    APIPalMsg_HidePalette_Begin = 2,   // hide it for a while
    APIPalMsg_HidePalette_End = 3,     // it may be shown again
    APIPalMsg_DisableItems_Begin = 4,  // disable its items during user input
    APIPalMsg_DisableItems_End = 5,    // its items may be enabled again
    APIPalMsg_OpenPalette = 6,         // open it (from the work environment)
    APIPalMsg_IsPaletteVisible = 7     // write whether it is visible to the bool* param
} API_PaletteMessageID;

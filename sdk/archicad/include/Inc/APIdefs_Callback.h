#pragma once
// The add-on's callbacks and what they receive.

#include "APIdefs_Interface.h"
#include "Definitions.hpp"

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

typedef GSErrCode APIMenuCommandProc(const API_MenuParams* menuParams);

// param: for APIPalMsg_IsPaletteVisible the address of the bool to answer in.
typedef GSErrCode APIPaletteControlCallBackProc(Int32 referenceID, API_PaletteMessageID messageID, GS::IntPtr param);

// Project events, as bits of the mask given to ACAPI_ProjectOperation_CatchProjectEvent
// (every int a value of the type, as with API_PaletteMessageID).
typedef enum : int {
    APINotify_Quit = 0x00000040  // the application quits
} API_NotifyEventID;

typedef GSErrCode APIProjectEventHandlerProc(API_NotifyEventID notifID, Int32 param);

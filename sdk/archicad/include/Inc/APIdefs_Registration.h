#pragma once
// What the add-on tells the host about itself, and where its menu goes.

#include "UniString.hpp"

// CheckEnvironment's answer.
typedef enum {
    APIAddon_DontRegister = 0,
    APIAddon_Normal = 1,
    APIAddon_Preload = 2,  // loaded at start-up and initialised before its first call
    APIAddon_Unknown = 9999
} API_AddonType;

using API_SSALevel = UInt32;
namespace API_SSALevels {
const API_SSALevel NoSSA = 0;
}

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
    API_SSALevel requiredSSALevel = API_SSALevels::NoSSA;
};

struct API_ServerApplicationInfo {
    UInt16 mainVersion = 0;
    Int16 releaseVersion = 0;
    Int32 buildNum = 0;
};

struct API_EnvirParams {
    API_ServerApplicationInfo serverInfo;
    API_AddOnInfo addOnInfo;
};

// Where ACAPI_MenuItem_RegisterMenu puts the add-on's menu.
typedef enum {
    MenuCode_UserDef = 0  // a main menu of the add-on's own, placed by the user's work environment
} APIMenuCodeID;

#define MenuFlag_Default 0x0000

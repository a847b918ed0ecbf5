/*
 * Lets one 16-byte identifier pass between the API's struct and the host's class, reinterpreted in
 * place without a copy.
 */
#pragma once
// The API's GUID: the same 16 bytes as GS::Guid.

#include "GSGuid.hpp"

struct API_Guid {
    UInt32 time_low;
    unsigned short time_mid;
    unsigned short time_hi_and_version;
    unsigned char clock_seq_hi_and_reserved;
    unsigned char clock_seq_low;
    unsigned char node[6];
};
static_assert(sizeof(API_Guid) == sizeof(GS::Guid), "API_Guid and GS::Guid are the same bytes");

// The result aliases the argument, so it must not outlive it.
inline GS::Guid& APIGuid2GSGuid(API_Guid& guid) { return reinterpret_cast<GS::Guid&>(guid); }
inline const GS::Guid& APIGuid2GSGuid(const API_Guid& guid) { return reinterpret_cast<const GS::Guid&>(guid); }
inline API_Guid& GSGuid2APIGuid(GS::Guid& guid) { return reinterpret_cast<API_Guid&>(guid); }
inline const API_Guid& GSGuid2APIGuid(const GS::Guid& guid) { return reinterpret_cast<const API_Guid&>(guid); }

// Each use makes a new zero-filled temporary.
#define APINULLGuid (API_Guid{})

#pragma once
// Everything of the stand-in GSRoot module.

#include "GSRoot/Array.h"
#include "GSRoot/Clock.h"
#include "GSRoot/Definitions.h"
#include "GSRoot/EventObserver.h"
#include "GSRoot/Exceptions.h"
#include "GSRoot/Guid.h"
#include "GSRoot/Handles.h"
#include "GSRoot/MemoryManager.h"
#include "GSRoot/Ref.h"
#include "GSRoot/UniString.h"

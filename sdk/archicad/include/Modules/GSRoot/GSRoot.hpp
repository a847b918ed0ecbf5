#pragma once
// Everything of the stand-in GSRoot module an add-on uses, including the
// routing of its operator new (GSNew.hpp).

#include "Array.hpp"
#include "BM.hpp"
#include "CH.hpp"
#include "ClassCastException.hpp"
#include "Definitions.hpp"
#include "EventObserver.hpp"
#include "GSException.hpp"
#include "GSGuid.hpp"
#include "GSNew.hpp"
#include "MemoryManager.hpp"
#include "Ref.hpp"
#include "UniString.hpp"

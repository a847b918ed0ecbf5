#pragma once
// Raised by GS::DynamicCast for an object of another type.

#include "GSException.hpp"

namespace GS {

ACSDK_DECLARE_EXCEPTION(ThreadingException, RunTimeErrorException)
ACSDK_DECLARE_EXCEPTION(ClassCastException, ThreadingException)

}  // namespace GS

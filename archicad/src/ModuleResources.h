#pragma once
// The add-on's resource module id: obtained when the library is attached to
// the process, released when it is detached; InvalidResModule otherwise.

#include "RS/RS.h"

GSResModule ResourceModule();

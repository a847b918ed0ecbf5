// The named menu conditions.

#include "VectorworksSDK.h"

const EMenuEnableFlags EMenuEnableFlags::None = EMenuEnableFlags(0);
const EMenuEnableFlags EMenuEnableFlags::DocIsActive = EMenuEnableFlags(1 << 0);

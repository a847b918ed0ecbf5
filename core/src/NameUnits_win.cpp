#include "tavro/RenderingStore.h"

namespace tavro {

// NTFS and the Windows file APIs take 255 UTF-16 units of a name.
const NameUnits kBuildNameUnits = NameUnits::kUtf16Units;

}  // namespace tavro

#include "tavro/RenderingStore.h"

namespace tavro {

// ext4, XFS, Btrfs and APFS take 255 bytes of a name.
const NameUnits kBuildNameUnits = NameUnits::kUtf8Bytes;

}  // namespace tavro

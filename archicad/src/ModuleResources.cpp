#include "ModuleResources.h"

namespace {

GSResModule resourceModule = InvalidResModule;

// Constructed when the library is loaded, destroyed when it is unloaded: the
// counterpart of a Windows DLL's process attach and detach.
struct LibraryAttachment {
    LibraryAttachment() { resourceModule = RSInitModuleImageCache(reinterpret_cast<const void*>(&ResourceModule)); }
    ~LibraryAttachment() {
        RSRemoveModuleImageCache(resourceModule);
        resourceModule = InvalidResModule;
    }
} attachment;

}  // namespace

GSResModule ResourceModule() { return resourceModule; }

#pragma once
// The host's base folders a folder identifier can be set from.

enum EFolderSpecifier {
    // The folder the host keeps its data in: per user with the user flag
    // (on Windows under AppData\Roaming\Nemetschek\Vectorworks\2025).
    kExternalDataFolder = 3,
};

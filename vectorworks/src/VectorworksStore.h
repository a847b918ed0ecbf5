/*
 * Lets the shared rendering store work with Vectorworks folders: string paths become folder
 * identifiers, which the remaining overrides take back to test, create or spell out.
 */
#pragma once
// The rendering store's folder operations on Vectorworks folder identifiers.

#include "StdAfx.h"

#include <optional>
#include <string>

#include "tavro/RenderingStore.h"

namespace WebPalette {

using FolderRef = VectorWorks::Filing::IFolderIdentifierPtr;

class VectorworksStore : public tavro::VectorworksStoreFolderHost<FolderRef> {
public:
    // The optional may be empty, so check it before handing the identifier to Exists, Create or
    // FullPath.
    std::optional<FolderRef> FolderUnderBase(const std::string& relativePath) override;
    std::optional<FolderRef> FolderFromPath(const std::string& fullPath) override;
    tavro::HostAnswer Exists(const FolderRef& folder) override;
    std::int32_t Create(const FolderRef& folder) override;
    std::string FullPath(const FolderRef& folder) override;
};

}  // namespace WebPalette

#pragma once
// Resource string files and keys, as named in TavroPalette.vwr/Strings/.

namespace WebPalette {

// The resource package: TavroPalette.vwr beside the library.
inline constexpr const char* kModuleName = "TavroPalette";

inline constexpr const char* kPaletteStrings = "WebPalette";
// "Tavro for Vectorworks <version>": the client version sent to the page is
// what follows "Vectorworks ".
inline constexpr const char* kPaletteNameKey = "paletteName";
inline constexpr const char* kPreviewFileKey = "vwPreviewImageSaved";

inline constexpr const char* kMenuStrings = "ExtMenuTavro";
inline constexpr const char* kMenuTitleKey = "menu_title";
inline constexpr const char* kMenuCategoryKey = "menu_category";
inline constexpr const char* kMenuHelpKey = "menu_helptext";

}  // namespace WebPalette

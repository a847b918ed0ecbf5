#pragma once
// Resource string sets and keys, as named in the files under
// TavroPalette/Strings/.

namespace WebPalette {

inline constexpr const char* kModuleName = "TavroPalette";

inline constexpr const char* kPaletteStrings = "WebPalette";
inline constexpr const char* kPaletteNameKey = "paletteName";
inline constexpr const char* kPreviewFileKey = "vwPreviewImageSaved";

inline constexpr const char* kMenuStrings = "ExtMenuTavro";
inline constexpr const char* kMenuTitleKey = "menu_title";
inline constexpr const char* kMenuCategoryKey = "menu_category";
inline constexpr const char* kMenuHelpKey = "menu_helptext";

}  // namespace WebPalette

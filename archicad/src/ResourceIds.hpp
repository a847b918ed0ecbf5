#ifndef TAVRO_RESOURCEIDS_HPP
#define TAVRO_RESOURCEIDS_HPP
// Resource ids shared by the add-on's code and its resource sources
// (resources/RINT/Tavro.grc, resources/RFIX/TavroFix.grc): plain #defines,
// so that the resource compiler's preprocessor reads them too.

#define ID_ADDON_INFO 32000       // 'STR#': 1 name, 2 description
#define ID_MENU_STRINGS 32500     // 'STR#': 1 menu, 2 command
#define ID_MENU_COMMAND 1         // the command's index in ID_MENU_STRINGS
#define ID_PALETTE_DIALOG 32500   // 'GDLG' and its 'DLGH'
#define ID_BROWSER_ITEM 1         // the palette's only item
#define ID_ADDON_MDID 32500       // 'MDID': the add-on's identity
#define ID_CLIENT_VERSION 100     // 'DATA': the project version

#endif

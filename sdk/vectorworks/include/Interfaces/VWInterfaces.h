#pragma once
// The host interfaces of the stand-in SDK.

#include "Interfaces/VectorWorks/Extension/IExtension.h"
#include "Interfaces/VectorWorks/Extension/IExtensionMenu.h"
#include "Interfaces/VectorWorks/Extension/IExtensionWebPalette.h"
#include "Interfaces/VectorWorks/Filing/IFileChooserDialog.h"
#include "Interfaces/VectorWorks/Filing/IFileIdentifier.h"
#include "Interfaces/VectorWorks/Filing/IFolderChooserDialog.h"
#include "Interfaces/VectorWorks/Filing/IFolderIdentifier.h"
#include "Interfaces/VectorWorks/ISDK.h"
#include "Interfaces/VectorWorks/UI/IWebBrowserDlg.h"

#pragma once
// The stand-in dialog manager as far as a palette add-on uses it. As in the
// kit, the browser control (DGBrowser.hpp) is not part of it.

#include "DGDefs.h"
#include "DGDialog.hpp"
#include "DGFileDialog.hpp"
#include "DGItem.hpp"
#include "DGPanel.hpp"
#include "DGSystemDialog.hpp"

#pragma once
// The stand-in dialog manager as far as a palette add-on uses it.

#include "DGBrowser.hpp"
#include "DGDefs.h"
#include "DGDialog.hpp"
#include "DGFileDialog.hpp"
#include "DGItem.hpp"
#include "DGPanel.hpp"
#include "DGSystemDialog.hpp"

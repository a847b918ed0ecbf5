#pragma once
// The five bridge functions for finished renderings and the outside world.
// Each reports its failures through ReportHandlerError with its context text.

#include "APIEnvir.h"  // before any header of the kit
#include "JSValues.hpp"
#include "Ref.hpp"

class BrowserPalette;

// [image, folder, name]: written into the folder (or the default renderings
// folder, which the page is then told about) under a timestamped name.
void SaveRenderedImage(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);
// [image, folder, name]: written where the user picks in the save dialog.
void SaveRenderingAs(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);
// current folder: the folder the user picks becomes the page's renderDirectory.
void SetRenderingsFolder(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);
// folder: the files the user picks there open in their applications.
void OpenRenderingsFolder(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);
// address: opened in the default browser when it is http, https or mailto.
void OpenUrlExternalBrowser(BrowserPalette& palette, const GS::Ref<JS::Base>& parameter);

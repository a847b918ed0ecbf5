#pragma once
// Resource strings. A plug-in's resources lie in its resource package
// "<identifier>.vwr" beside the library; the identifier is what the plug-in's
// own DefaultPluginVWRIdentifier() answers.

#include "Kernel/Base/TypesString.h"

// Defined by every plug-in.
const char* DefaultPluginVWRIdentifier();

// The text under resourceStringIdentifier in the strings file
// "<identifier>/Strings/<file>.vwstrings" of the plug-in's package, looked up
// by the host once, at construction. Empty when the file, or the key in it,
// is missing or the file is malformed; the host notes such a look-up unless
// empty results are allowed.
class TXResStr {
public:
    TXResStr(const char* stringsFileNameWithoutPathOrExtension, const char* resourceStringIdentifier,
             EEmptyHandling allowEmpty = eDontAllowEmptyResult);
    operator const TXString&();

private:
    TXString fString;
};

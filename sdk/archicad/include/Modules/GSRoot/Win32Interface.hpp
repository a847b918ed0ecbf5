#pragma once
// The kit's gateway to the Windows headers. Nothing of the add-on needs the
// Windows API through it, so this stand-in brings in none.

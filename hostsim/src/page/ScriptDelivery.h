#pragma once
// How a plug-in's script reaches the page, decided here alone, with both
// limits side by side:
// - the page fetches it from the shelf on the simulator's own origin when it
//   is longer than kFetchedScriptBytes and the document can (it is of that
//   origin, its policy lets it fetch, its machinery is in place): no copy of
//   it goes through the DevTools pipe;
// - otherwise it goes through DevTools: one Runtime.evaluate, or, longer
//   than kScriptPieceBytes, in pieces of that size handed to the machinery
//   and run there as one script (Chromium drops pipe messages beyond about
//   100 MB).
// While a script longer than kFetchedScriptBytes runs, DevTools takes no
// stack trace of the page's console calls: it would work out the call's
// place in the whole script text, seconds for a long one, a cost no host's
// web view has (the simulator reads no console stack trace).

#include <cstddef>

namespace hostsim {

inline constexpr std::size_t kFetchedScriptBytes = 1u << 20;
inline constexpr std::size_t kScriptPieceBytes = 24u << 20;

enum class ScriptWay {
    kFetch,     // from the shelf
    kEvaluate,  // one DevTools message
    kPieces,    // DevTools messages of kScriptPieceBytes
};

// The first way to try for a script of `units` code units.
inline ScriptWay FirstWay(std::size_t units, bool pageCanFetch) {
    return pageCanFetch && units > kFetchedScriptBytes ? ScriptWay::kFetch : ScriptWay::kEvaluate;
}

// True when console stack traces stay off while the script runs.
inline bool WithoutConsoleStacks(std::size_t units) { return units > kFetchedScriptBytes; }

// The DevTools way for its UTF-8 text, when it is not (or could not be)
// fetched; pieces need the machinery.
inline ScriptWay DevToolsWay(std::size_t utf8Bytes, bool machineryReady) {
    return utf8Bytes > kScriptPieceBytes && machineryReady ? ScriptWay::kPieces : ScriptWay::kEvaluate;
}

}  // namespace hostsim

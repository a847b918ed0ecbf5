#pragma once
// The documents the operating system's open action received during a test,
// in the order it was asked to open them. On Windows the add-on calls the
// real shell: the test documents' extension is associated with a recording
// program for the lifetime of this object. Elsewhere the simulated host
// records the opens itself.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "acsim/SimulatedArchicad.h"

namespace tavro::testing {

class OpenedDocuments {
public:
    explicit OpenedDocuments(acsim::SimulatedArchicad& host);
    ~OpenedDocuments();
    OpenedDocuments(const OpenedDocuments&) = delete;
    OpenedDocuments& operator=(const OpenedDocuments&) = delete;

    // The extension (with its dot) the test documents must carry.
    const std::string& Extension() const;
    // The UTF-8 paths opened since construction, first to last; waits until
    // `count` have arrived or a generous deadline has passed.
    std::vector<std::string> Wait(std::size_t count);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tavro::testing

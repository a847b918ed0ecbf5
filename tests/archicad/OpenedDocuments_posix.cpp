/*
 * Reports the opens that the simulated host records itself: construction notes how many its list
 * already holds, and Wait copies the entries added since, without waiting, so the host must
 * outlive this object.
 */
#include "OpenedDocuments.h"

namespace tavro::testing {

struct OpenedDocuments::Impl {
    acsim::SimulatedArchicad& host;
    std::size_t first;
    std::string extension = ".tavrotest";
};

OpenedDocuments::OpenedDocuments(acsim::SimulatedArchicad& host)
    : impl_(new Impl{host, host.GetRecords().shellOpens.size()}) {}
OpenedDocuments::~OpenedDocuments() = default;

const std::string& OpenedDocuments::Extension() const { return impl_->extension; }

// The simulated host records each open during the call itself.
std::vector<std::string> OpenedDocuments::Wait(std::size_t) {
    const auto& opens = impl_->host.GetRecords().shellOpens;
    return std::vector<std::string>(opens.begin() + static_cast<std::ptrdiff_t>(impl_->first), opens.end());
}

}  // namespace tavro::testing

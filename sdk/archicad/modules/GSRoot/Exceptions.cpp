/*
 * Exceptions that carry a message, with fixed texts for a null reference and a bad cast.
 * GetMessage returns a pointer into message_, so the text must not be used after the exception is
 * gone.
 */
#include "GSRoot/EventObserver.h"
#include "GSRoot/Exceptions.h"

namespace GS {

Exception::Exception(const char* message) : message_(message) {}
Exception::Exception(const Exception& other) = default;
Exception& Exception::operator=(const Exception& other) = default;
Exception::~Exception() = default;
const char* Exception::GetMessage() const noexcept { return message_.c_str(); }

NullReferenceException::NullReferenceException() : Exception("Null reference.") {}
NullReferenceException::~NullReferenceException() = default;

ClassCastException::ClassCastException() : Exception("Bad cast.") {}
ClassCastException::~ClassCastException() = default;

EventObserver::EventObserver() = default;
EventObserver::~EventObserver() = default;

}  // namespace GS

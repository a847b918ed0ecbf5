/*
 * Exceptions that carry a message, a source file name and a line number. Constructors pass all
 * three up the chain to GSException, which stores them, while each class overrides GetName with
 * its own name.
 */
#include "ClassCastException.hpp"
#include "EventObserver.hpp"
#include "GSException.hpp"

namespace GS {

// A null message becomes the empty text; other messages are read as UTF-8. The file name is kept
// as a pointer and shared by copies, so it needs to outlive them all, as a __FILE__ literal does.
GSException::GSException(const char* message, const char* fileName, UInt32 lineNumber)
    : message(message != nullptr ? message : "", CC_UTF8), fileName(fileName), lineNumber(lineNumber) {}
GSException::GSException(const GSException& source) = default;
GSException& GSException::operator=(const GSException& source) = default;
GSException::~GSException() = default;
const char* GSException::GetName() const { return "GSException"; }
const GS::UniString& GSException::GetMessage() const { return message; }
const char* GSException::GetFileName() const { return fileName; }
UInt32 GSException::GetLineNumber() const { return lineNumber; }

// #className turns the class name into the text GetName returns.
#define ACSDK_IMPLEMENT_EXCEPTION(className, baseClassName)                                          \
    className::className(const char* msg, const char* fName, UInt32 lNumber) : baseClassName(msg, fName, lNumber) {} \
    const char* className::GetName() const { return #className; }

// The second argument is the direct base and decides which handlers match: a
// NullReferenceException is also caught as IllegalArgumentException, PreconditionException or
// LogicErrorException.
ACSDK_IMPLEMENT_EXCEPTION(GeneralException, GSException)
ACSDK_IMPLEMENT_EXCEPTION(LogicErrorException, GeneralException)
ACSDK_IMPLEMENT_EXCEPTION(PreconditionException, LogicErrorException)
ACSDK_IMPLEMENT_EXCEPTION(IllegalArgumentException, PreconditionException)
ACSDK_IMPLEMENT_EXCEPTION(NullReferenceException, IllegalArgumentException)
ACSDK_IMPLEMENT_EXCEPTION(RunTimeErrorException, GeneralException)
ACSDK_IMPLEMENT_EXCEPTION(ThreadingException, RunTimeErrorException)
ACSDK_IMPLEMENT_EXCEPTION(ClassCastException, ThreadingException)

OutOfMemoryException::OutOfMemoryException(const char* msg, const char* fName, UInt32 lNumber)
    : RunTimeErrorException(msg, fName, lNumber) {}
const char* OutOfMemoryException::GetName() const { return "OutOfMemoryException"; }

EventObserver::EventObserver() = default;
EventObserver::~EventObserver() = default;

}  // namespace GS

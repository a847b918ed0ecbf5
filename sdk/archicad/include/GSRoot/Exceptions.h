#pragma once
// The host's own exception family. It deliberately does not derive from
// std::exception: handlers that catch the standard base let these pass.

#include <string>

#include "GSRoot/Definitions.h"

namespace GS {

class GSROOT_DLL Exception {
public:
    explicit Exception(const char* message);
    // Out of line, like the destructor: the message is GSRoot's memory,
    // whichever module copies the exception.
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    virtual ~Exception();
    const char* GetMessage() const noexcept;

private:
    std::string message_;
};

class GSROOT_DLL NullReferenceException : public Exception {
public:
    NullReferenceException();
    ~NullReferenceException() override;
};

class GSROOT_DLL ClassCastException : public Exception {
public:
    ClassCastException();
    ~ClassCastException() override;
};

}  // namespace GS

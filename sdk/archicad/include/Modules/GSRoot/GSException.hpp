#pragma once
// The host's own exception family. Its base does not derive from
// std::exception, so handlers that catch the standard base let these pass;
// only OutOfMemoryException is also a std::bad_alloc.

#include <new>

#include "Definitions.hpp"
#include "UniString.hpp"

namespace GS {

class GSROOT_DLL_EXPORT GSException {
public:
    explicit GSException(const char* message = nullptr, const char* fileName = nullptr, UInt32 lineNumber = 0);
    GSException(const GSException& source);
    GSException& operator=(const GSException& source);
    virtual ~GSException();

    virtual const char* GetName() const;
    const GS::UniString& GetMessage() const;
    const char* GetFileName() const;
    UInt32 GetLineNumber() const;

private:
    GS::UniString message;
    const char* fileName;
    UInt32 lineNumber;
};

using Exception = GSException;

// The part of the family the stand-in raises, under the kit's names and bases.
#define ACSDK_DECLARE_EXCEPTION(className, baseClassName)                                           \
    class GSROOT_DLL_EXPORT className : public baseClassName {                                      \
    public:                                                                                         \
        explicit className(const char* msg = nullptr, const char* fName = nullptr, UInt32 lNumber = 0); \
        const char* GetName() const override;                                                      \
    };

ACSDK_DECLARE_EXCEPTION(GeneralException, GSException)
ACSDK_DECLARE_EXCEPTION(LogicErrorException, GeneralException)
ACSDK_DECLARE_EXCEPTION(PreconditionException, LogicErrorException)
ACSDK_DECLARE_EXCEPTION(IllegalArgumentException, PreconditionException)
ACSDK_DECLARE_EXCEPTION(NullReferenceException, IllegalArgumentException)
ACSDK_DECLARE_EXCEPTION(RunTimeErrorException, GeneralException)

class GSROOT_DLL_EXPORT OutOfMemoryException : public virtual RunTimeErrorException, public virtual std::bad_alloc {
public:
    explicit OutOfMemoryException(const char* msg = nullptr, const char* fName = nullptr, UInt32 lNumber = 0);
    const char* GetName() const override;
};

}  // namespace GS

#pragma once
// The global operator new and delete of a module built on the kit: every
// block comes from GS::MemoryManager, and a block that cannot be given raises
// GS::OutOfMemoryException (a std::bad_alloc as well). The definitions are
// part of the kit's add-on library (ACAP_STAT), linked once into each add-on;
// the host modules and programs keep their own.

#include <cstddef>
#include <new>

#include "Definitions.hpp"
#include "GSException.hpp"
#include "MemoryManager.hpp"

void* operator new(std::size_t nBytes);
void operator delete(void* p) noexcept;
void operator delete(void* p, std::size_t nBytes) noexcept;
void* operator new[](std::size_t nBytes);
void operator delete[](void* p) noexcept;
void operator delete[](void* p, std::size_t nBytes) noexcept;
void* operator new(std::size_t nBytes, const std::nothrow_t&) noexcept;
void operator delete(void* p, const std::nothrow_t&) noexcept;
void* operator new[](std::size_t nBytes, const std::nothrow_t&) noexcept;
void operator delete[](void* p, const std::nothrow_t&) noexcept;

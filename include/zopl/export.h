// ZOPL_API marks what libzopl offers a host. The library is built with every
// other name hidden, so that a shared libzopl exports its public interface
// and nothing else.
//
// ZOPL_SHARED: libzopl is a shared library (its CMake package and zopl.pc
// say so); ZOPL_BUILDING_LIBRARY: this is libzopl itself being compiled.
// A static libzopl needs no mark at all.
#ifndef ZOPL_EXPORT_H
#define ZOPL_EXPORT_H

#if !defined(ZOPL_SHARED)
#define ZOPL_API
#elif defined(_WIN32)
#if defined(ZOPL_BUILDING_LIBRARY)
#define ZOPL_API __declspec(dllexport)
#else
#define ZOPL_API __declspec(dllimport)
#endif
#else
#define ZOPL_API __attribute__((visibility("default")))
#endif

#endif

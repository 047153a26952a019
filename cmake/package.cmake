# libzopl, the library a host links, and everything `cmake --install` puts in
# place: the public headers, the library, the programs, the man pages, the
# CMake package (find_package(zopl), targets zopl::zopl and zopl::zopl_static),
# zopl.pc, the guides and the examples; cmake/debian_package.cmake packs them
# into a Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One library from the objects of every subsystem and of the public interface.
get_property(zopl_objects GLOBAL PROPERTY ZOPL_OBJECT_LIBRARIES)
file(GLOB zopl_public_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/embed/*.cpp)
find_package(Threads REQUIRED)
# What a static libzopl needs when a C compiler driver links its host: the
# C++ compiler's own libraries, less those that every C link has.
set(zopl_cxx_runtime "")
foreach(library ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
  if(NOT library MATCHES "^(c|gcc|gcc_s|pthread)$")
    list(APPEND zopl_cxx_runtime ${library})
  endif()
endforeach()
list(REMOVE_DUPLICATES zopl_cxx_runtime)
# libzopl, of the type given after the target (none: BUILD_SHARED_LIBS says);
# its file is named zopl whatever its target.
function(zopl_public_library target)
  add_library(${target} ${ARGN} ${zopl_public_sources})
  foreach(objects ${zopl_objects})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${objects}>)
  endforeach()
  target_link_libraries(${target} PRIVATE Threads::Threads)
  # Hosts see include/ only; the folders of the source tree stay private.
  target_include_directories(${target}
    PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
           $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
           $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME zopl CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # A host project with CXX enabled is linked by the C++ compiler; one in C
  # alone gets the C++ runtime from here.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL STATIC_LIBRARY)
    target_link_libraries(${target} INTERFACE "$<$<LINK_LANGUAGE:C>:${zopl_cxx_runtime}>")
  endif()
endfunction()

# The target is zopl_lib because the program is zopl; the file is libzopl.
zopl_public_library(zopl_lib)
add_library(zopl::zopl ALIAS zopl_lib)
# A shared libzopl exports what include/zopl marks ZOPL_API and nothing else;
# its hosts are told so too, for the Windows import marks.
if(BUILD_SHARED_LIBS)
  target_compile_definitions(zopl_lib PUBLIC ZOPL_SHARED PRIVATE ZOPL_BUILDING_LIBRARY)
  if(NOT WIN32 AND NOT APPLE)
    set(zopl_exports ${PROJECT_SOURCE_DIR}/cmake/zopl_exports.map)
    target_link_options(zopl_lib PRIVATE "LINKER:--version-script=${zopl_exports}")
    set_property(TARGET zopl_lib APPEND PROPERTY LINK_DEPENDS ${zopl_exports})
  endif()
endif()
# Before 1.0 a new minor version may change the binary interface, so the
# soname carries both: libzopl.so.0.1.
set_target_properties(zopl_lib PROPERTIES
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
  EXPORT_NAME zopl)

# The Debian package ships both libraries; the static one, from the same
# position-independent objects, is the target zopl::zopl_static.
option(ZOPL_ALSO_STATIC "With a shared libzopl, build and install libzopl.a beside it" OFF)
set(zopl_libraries zopl_lib)
if(ZOPL_ALSO_STATIC AND BUILD_SHARED_LIBS)
  if(WIN32)
    # Its hosts would be told ZOPL_SHARED by zopl.pc and import from a DLL.
    message(FATAL_ERROR "ZOPL_ALSO_STATIC: a static libzopl beside a DLL is not offered on Windows")
  endif()
  zopl_public_library(zopl_static STATIC)
  set_target_properties(zopl_static PROPERTIES EXPORT_NAME zopl_static)
  add_library(zopl::zopl_static ALIAS zopl_static)
  list(APPEND zopl_libraries zopl_static)
endif()

# Three components, for `cmake --install --component`: programs (the
# programs, their manual pages and the shared libzopl they run with),
# library (what a host builds with) and documentation (the guides, the
# licence, the changelog and the examples).
install(TARGETS ${zopl_libraries} EXPORT zoplTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT programs NAMELINK_COMPONENT library
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zopl
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/zopl/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zopl COMPONENT library)

foreach(program zopl zopl-demo zopl-lsp)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  endif()
endforeach()
file(GLOB zopl_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.1)
install(FILES ${zopl_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/docs/language.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT documentation)
install(FILES ${PROJECT_SOURCE_DIR}/docs/editors.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
  COMPONENT documentation)
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/embedding.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/embedding.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT documentation)
endif()
# The sample scripts and the hosts in C++, C and Python, without what
# building or running them in place leaves there.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  COMPONENT documentation PATTERN build EXCLUDE PATTERN __pycache__ EXCLUDE)

set(zopl_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zopl)
install(EXPORT zoplTargets NAMESPACE zopl:: DESTINATION ${zopl_cmake_dir} COMPONENT library)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zoplConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoplConfig.cmake INSTALL_DESTINATION ${zopl_cmake_dir})
# Before 1.0 only the same minor version promises the same interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoplConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoplConfig.cmake ${PROJECT_BINARY_DIR}/zoplConfigVersion.cmake
  DESTINATION ${zopl_cmake_dir} COMPONENT library)

# A static libzopl needs the thread library on every link line, and the C++
# runtime where a C compiler driver links the host (Libs.private, for
# `pkg-config --static`). A shared libzopl brings all of them along itself.
list(TRANSFORM zopl_cxx_runtime PREPEND -l OUTPUT_VARIABLE zopl_cxx_runtime_flags)
list(JOIN zopl_cxx_runtime_flags " " zopl_cxx_runtime_flags)
if(BUILD_SHARED_LIBS)
  set(ZOPL_PC_LIBS "-lzopl")
  set(ZOPL_PC_LIBS_PRIVATE "-pthread ${zopl_cxx_runtime_flags}")
  set(ZOPL_PC_CFLAGS "-DZOPL_SHARED")
else()
  set(ZOPL_PC_LIBS "-lzopl -pthread")
  set(ZOPL_PC_LIBS_PRIVATE "${zopl_cxx_runtime_flags}")
  set(ZOPL_PC_CFLAGS "")
endif()
# The paths are taken from where zopl.pc itself lies, so an install moved
# with `cmake --install --prefix` finds its own headers and library.
set(ZOPL_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
if(NOT IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  file(RELATIVE_PATH zopl_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" zopl_pc_up "${zopl_pc_up}")
  set(ZOPL_PC_PREFIX "\${pcfiledir}/${zopl_pc_up}")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/zopl.pc.in ${PROJECT_BINARY_DIR}/zopl.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zopl.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT library)

include(${PROJECT_SOURCE_DIR}/cmake/debian_package.cmake)

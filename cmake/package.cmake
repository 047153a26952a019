# libzopl, the library a host links, and everything `cmake --install` puts in
# place: the public headers, the library, the programs, the man pages, the
# CMake package (find_package(zopl), target zopl::zopl) and zopl.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# One library from the objects of every subsystem and of the public interface.
get_property(zopl_objects GLOBAL PROPERTY ZOPL_OBJECT_LIBRARIES)
file(GLOB zopl_public_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/embed/*.cpp)
# The target is zopl_lib because the program is zopl; the file is libzopl.
add_library(zopl_lib ${zopl_public_sources})
foreach(objects ${zopl_objects})
  target_sources(zopl_lib PRIVATE $<TARGET_OBJECTS:${objects}>)
endforeach()
add_library(zopl::zopl ALIAS zopl_lib)
find_package(Threads REQUIRED)
target_link_libraries(zopl_lib PRIVATE Threads::Threads)
# Hosts see include/ only; the folders of the source tree stay private.
target_include_directories(zopl_lib
  PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
         $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
         $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_features(zopl_lib PUBLIC cxx_std_20)
# A shared libzopl exports what include/zopl marks ZOPL_API and nothing else;
# its hosts are told so too, for the Windows import marks.
set_target_properties(zopl_lib PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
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
  OUTPUT_NAME zopl
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}
  EXPORT_NAME zopl)

install(TARGETS zopl_lib EXPORT zoplTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zopl
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/include/zopl/version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zopl)

foreach(program zopl zopl-demo)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
file(GLOB zopl_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.1)
install(FILES ${zopl_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
              ${PROJECT_SOURCE_DIR}/docs/language.md
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs/embedding.md)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/embedding.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(zopl_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/zopl)
install(EXPORT zoplTargets NAMESPACE zopl:: DESTINATION ${zopl_cmake_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zoplConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zoplConfig.cmake INSTALL_DESTINATION ${zopl_cmake_dir})
# Before 1.0 only the same minor version promises the same interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zoplConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zoplConfig.cmake ${PROJECT_BINARY_DIR}/zoplConfigVersion.cmake
  DESTINATION ${zopl_cmake_dir})

# A static libzopl needs the thread library on every link line; a shared one
# brings it along itself.
if(BUILD_SHARED_LIBS)
  set(ZOPL_PC_LIBS "-lzopl")
  set(ZOPL_PC_LIBS_PRIVATE "-pthread")
  set(ZOPL_PC_CFLAGS "-DZOPL_SHARED")
else()
  set(ZOPL_PC_LIBS "-lzopl -pthread")
  set(ZOPL_PC_LIBS_PRIVATE "")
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
install(FILES ${PROJECT_BINARY_DIR}/zopl.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

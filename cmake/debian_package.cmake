# `make package`: CPack's DEB generator makes zopl_<version>_<arch>.deb of
# everything `cmake --install` puts in place. The Makefile configures that
# build for /usr, shared and static libzopl both, so that GNUInstallDirs
# gives the library Debian's multiarch folder and the paths inside the CMake
# package and zopl.pc are those of the installed files.
set(ZOPL_PACKAGE_MAINTAINER "zopl developers <dev@zopl>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zopl)
set(CPACK_PACKAGE_VENDOR "zopl developers")
set(CPACK_PACKAGE_CONTACT ${ZOPL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "embeddable interpreter for line-oriented zopl scripts")
# The lines as the control file shows them (Debian keeps them under 80).
set(CPACK_PACKAGE_DESCRIPTION [[
zopl runs .zopl scripts: one statement per line (dim, print, input,
sleep, cls, end), numeric variables, and the built-in names rnd and timer.

This package holds the runner zopl, the demo host zopl-demo, the language
server zopl-lsp for editors, and libzopl,
shared and static, with its C++ and C headers, its CMake package and its
pkg-config file, for programs that run scripts themselves. Example hosts
in C++, C and Python are in /usr/share/doc/zopl/examples.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The dependencies are read from the programs and the library by
# dpkg-shlibdeps, which needs only the installed packages' own records, and a
# shlibs file tells packages built against libzopl which version they need.
# Both need `file`; without them the package depends on the runtime by name.
find_program(ZOPL_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(ZOPL_FILE file)
if(ZOPL_DPKG_SHLIBDEPS AND ZOPL_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
if(ZOPL_FILE)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
endif()

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)

# SPDX-License-Identifier: Apache-2.0
# Every dependency comes from a Debian package that scripts/setup.sh installs.
# A missing one stops the build with the package's name.
find_package(PkgConfig QUIET)
if(NOT PkgConfig_FOUND)
  message(FATAL_ERROR "pkg-config is missing: install the Debian package pkg-config (scripts/setup.sh)")
endif()

function(velomira_require_pkg target module package)
  pkg_check_modules(${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${target}_FOUND)
    message(FATAL_ERROR "${module} is missing: install the Debian package ${package} (scripts/setup.sh)")
  endif()
endfunction()

velomira_require_pkg(VZLIB zlib zlib1g-dev)
velomira_require_pkg(VJPEG libjpeg libjpeg62-turbo-dev)
velomira_require_pkg(VTIFF libtiff-4 libtiff-dev)
velomira_require_pkg(VOPENJP2 libopenjp2 libopenjp2-7-dev)
velomira_require_pkg(VCAIRO cairo libcairo2-dev)
velomira_require_pkg(VFREETYPE freetype2 libfreetype-dev)
velomira_require_pkg(VFONTCONFIG fontconfig libfontconfig-dev)
velomira_require_pkg(VHBSUBSET harfbuzz-subset libharfbuzz-dev)
velomira_require_pkg(VXML2 libxml-2.0 libxml2-dev)
velomira_require_pkg(VCRYPTO libcrypto libssl-dev)
velomira_require_pkg(VLCMS2 lcms2 liblcms2-dev)
velomira_require_pkg(VPNG libpng libpng-dev)
velomira_require_pkg(VFRIBIDI fribidi libfribidi-dev)
velomira_require_pkg(VTESSERACT tesseract libtesseract-dev)

# A program whose property VELOMIRA_LINK_IN is true (kestrel) takes the
# drawing libraries from their static archives instead: only the objects it
# calls are linked in. Loaded as shared libraries they cost every start 23
# libraries to map and relocate, cairo alone bringing X11, xcb and their
# helpers that a page written to a file never calls. Without every archive,
# such a program links the shared libraries like the others.
# A program whose property VELOMIRA_LINK_IN_ENGINE_ONLY is true (the viewer)
# takes from their archives only the libraries that nothing but the engine
# calls: cairo, pixman and the JPEG library. The toolkit loads fontconfig,
# FreeType, libpng and zlib for itself, and a second copy of one of those in
# the program would share its fonts and faces with the toolkit's copy.
set(VELOMIRA_LINK_IN_ARCHIVES "")
# In link order: each archive before those it calls.
foreach(name cairo pixman-1 fontconfig expat freetype png16 brotlidec brotlicommon jpeg z)
  find_library(VELOMIRA_ARCHIVE_${name} NAMES lib${name}.a)
  if(NOT VELOMIRA_ARCHIVE_${name})
    message(STATUS "lib${name}.a not found: kestrel links the shared drawing libraries")
    set(VELOMIRA_LINK_IN_ARCHIVES "")
    break()
  endif()
  list(APPEND VELOMIRA_LINK_IN_ARCHIVES ${VELOMIRA_ARCHIVE_${name}})
endforeach()
add_library(velomira_link_in_archives INTERFACE)
if(VELOMIRA_LINK_IN_ARCHIVES)
  set(linkIn "$<BOOL:$<TARGET_PROPERTY:VELOMIRA_LINK_IN>>")
  set(linkInEngineOnly "$<AND:$<BOOL:$<TARGET_PROPERTY:VELOMIRA_LINK_IN_ENGINE_ONLY>>,$<NOT:${linkIn}>>")
  foreach(module VZLIB VPNG VFREETYPE VFONTCONFIG)
    get_target_property(shared PkgConfig::${module} INTERFACE_LINK_LIBRARIES)
    set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_LINK_LIBRARIES "$<$<NOT:${linkIn}>:${shared}>")
  endforeach()
  foreach(module VJPEG VCAIRO)
    get_target_property(shared PkgConfig::${module} INTERFACE_LINK_LIBRARIES)
    set_property(TARGET PkgConfig::${module} PROPERTY INTERFACE_LINK_LIBRARIES
                 "$<$<NOT:$<OR:${linkIn},${linkInEngineOnly}>>:${shared}>")
  endforeach()
  set(engineOnlyArchives ${VELOMIRA_ARCHIVE_cairo} ${VELOMIRA_ARCHIVE_pixman-1} ${VELOMIRA_ARCHIVE_jpeg})
  # velomira_platform, the lowest layer, links this: the archives come after
  # every engine library on the link line.
  # cairo's PNG, PDF and SVG writers (crop areas) call the shared PNG and
  # compression libraries, which come after its archive.
  target_link_libraries(velomira_link_in_archives INTERFACE "$<${linkIn}:${VELOMIRA_LINK_IN_ARCHIVES};m>"
                                                            "$<${linkInEngineOnly}:${engineOnlyArchives};png16;z;m>")
  # The SHA-2 digests of the crypto library as well (platform/PlatformDigest.cpp
  # refers to them weakly and loads the shared library where they are not
  # linked in): a password check then maps and relocates none of the shared
  # library (1.7 MB resident) for three small digests. Only their objects come
  # from the archive, so a security fix of the library reaches kestrel when it
  # is linked again.
  find_library(VELOMIRA_ARCHIVE_crypto NAMES libcrypto.a)
  if(VELOMIRA_ARCHIVE_crypto AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(digests SHA256_Init SHA256_Update SHA256_Final SHA384_Init SHA384_Update SHA384_Final
                SHA512_Init SHA512_Update SHA512_Final)
    list(TRANSFORM digests PREPEND "LINKER:--undefined=")
    target_link_options(velomira_link_in_archives INTERFACE "$<${linkIn}:${digests}>")
    target_link_libraries(velomira_link_in_archives INTERFACE "$<${linkIn}:${VELOMIRA_ARCHIVE_crypto}>")
  else()
    message(STATUS "libcrypto.a not found: kestrel loads the shared crypto library for digests")
  endif()
endif()

find_library(CUPS_LIBRARY cups)
find_path(CUPS_INCLUDE_DIR cups/cups.h)
if(NOT CUPS_LIBRARY OR NOT CUPS_INCLUDE_DIR)
  message(FATAL_ERROR "CUPS is missing: install the Debian package libcups2-dev (scripts/setup.sh)")
endif()
# Only the headers: platform/CupsLibrary.cpp loads the library when printing
# first needs it.
add_library(velomira_cups INTERFACE)
target_include_directories(velomira_cups INTERFACE ${CUPS_INCLUDE_DIR})

if(VELOMIRA_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest is missing: install the Debian packages libgtest-dev libgmock-dev (scripts/setup.sh)")
  endif()
endif()
if(VELOMIRA_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark is missing: install the Debian package libbenchmark-dev (scripts/setup.sh)")
  endif()
endif()
if(VELOMIRA_APP)
  find_package(Qt6 QUIET COMPONENTS Widgets PrintSupport Test)
  if(NOT Qt6_FOUND)
    message(FATAL_ERROR "Qt 6 is missing: install the Debian package qt6-base-dev (scripts/setup.sh)")
  endif()
  # lrelease compiles the viewer's translations at build time, lupdate refreshes them.
  find_package(Qt6 QUIET COMPONENTS LinguistTools)
  if(NOT Qt6LinguistTools_FOUND)
    message(FATAL_ERROR "Qt's translation tools are missing: install the Debian packages qt6-l10n-tools and qt6-tools-dev (scripts/setup.sh)")
  endif()
  velomira_require_pkg(VCANBERRA libcanberra libcanberra-dev)
endif()

# SPDX-License-Identifier: Apache-2.0
# Run by cpack once the files of a package are staged: the RPM leaves out the
# override of Debian's package checker, which only Debian's tools read.
if(CPACK_GENERATOR STREQUAL "RPM")
  file(GLOB_RECURSE stagedOverrides "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/lintian/overrides/*")
  if(stagedOverrides)
    file(REMOVE ${stagedOverrides})
  endif()
endif()

# Run by cpack: the backend the shell writes out at start needs these shared libraries too, so the
# package depends on their packages as dpkg-shlibdeps finds them for the backend's executable.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work "${WAYFOLD_DEPENDS_WORK}")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
file(WRITE "${work}/debian/control" "Source: wayfold\n\nPackage: wayfold\nArchitecture: any\n")
execute_process(
  COMMAND dpkg-shlibdeps -O -e "${WAYFOLD_BACKEND}"
  WORKING_DIRECTORY "${work}"
  OUTPUT_VARIABLE found
  ERROR_VARIABLE problems
  RESULT_VARIABLE status
  OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR NOT found MATCHES "^shlibs:Depends=")
  message(FATAL_ERROR "dpkg-shlibdeps could not list the backend's libraries: ${problems}")
endif()
string(REGEX REPLACE "^shlibs:Depends=" "" found "${found}")
# The C and C++ run-times come with the shell's own list already.
string(REPLACE ", " ";" found "${found}")
list(FILTER found EXCLUDE REGEX "^(libc6|libgcc-s1|libstdc\\+\\+6)( |$)")
list(JOIN found ", " depends)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")

# The libraries of the Windows build, taken from Debian's packages without find_package (whose root
# path filtering rejects them, and which would name Linux libraries): header-only libraries through a
# folder of links (never the host's whole /usr/include, whose glibc headers shadow mingw's), expat,
# spdlog, fmt and GoogleTest compiled from their sources, Boost.JSON and Boost.URL from their src.hpp.

set(WAYFOLD_HOST_INCLUDE /usr/include)
set(WAYFOLD_WINDOWS_INCLUDE ${CMAKE_BINARY_DIR}/windows-include)
file(MAKE_DIRECTORY ${WAYFOLD_WINDOWS_INCLUDE})
foreach(entry boost fmt spdlog CLI xxhash.h xxh3.h)
  if(NOT EXISTS ${WAYFOLD_HOST_INCLUDE}/${entry})
    message(FATAL_ERROR "${WAYFOLD_HOST_INCLUDE}/${entry} is missing (scripts/setup installs it)")
  endif()
  file(CREATE_LINK ${WAYFOLD_HOST_INCLUDE}/${entry} ${WAYFOLD_WINDOWS_INCLUDE}/${entry} SYMBOLIC)
endforeach()

# expat's C sources from Debian's source package, fetched by scripts/setup, with its headers from
# there too and the settings of Debian's own build.
file(GLOB WAYFOLD_EXPAT_LIB ${PROJECT_SOURCE_DIR}/.deps/expat-*/expat/lib)
if(NOT WAYFOLD_EXPAT_LIB)
  message(FATAL_ERROR "expat's sources not found in .deps/ (scripts/setup --windows fetches them)")
endif()
enable_language(C)
file(WRITE ${CMAKE_BINARY_DIR}/expat-config/expat_config.h
  "#define BYTEORDER 1234\n#define XML_CONTEXT_BYTES 1024\n#define XML_DTD 1\n#define XML_NS 1\n")
add_library(wayfold_expat STATIC
  ${WAYFOLD_EXPAT_LIB}/xmlparse.c ${WAYFOLD_EXPAT_LIB}/xmlrole.c ${WAYFOLD_EXPAT_LIB}/xmltok.c)
target_include_directories(wayfold_expat PRIVATE ${CMAKE_BINARY_DIR}/expat-config)
target_include_directories(wayfold_expat SYSTEM PUBLIC ${WAYFOLD_EXPAT_LIB})
target_compile_definitions(wayfold_expat PUBLIC XML_STATIC)
add_library(EXPAT::EXPAT ALIAS wayfold_expat)

# spdlog and fmt compiled once from their source packages, as on Linux: in their header-only form
# every translation unit compiled their whole implementation again, about 4 s each at -O1.
file(GLOB WAYFOLD_SPDLOG_SOURCES ${PROJECT_SOURCE_DIR}/.deps/spdlog-*/src/*.cpp)
list(FILTER WAYFOLD_SPDLOG_SOURCES EXCLUDE REGEX "/fmt\\.cpp$")  # its bundled fmt; Debian's is used
file(GLOB WAYFOLD_FMT_SOURCES ${PROJECT_SOURCE_DIR}/.deps/fmtlib-*/src/format.cc
     ${PROJECT_SOURCE_DIR}/.deps/fmtlib-*/src/os.cc)
if(NOT WAYFOLD_SPDLOG_SOURCES OR NOT WAYFOLD_FMT_SOURCES)
  message(FATAL_ERROR "spdlog's or fmt's sources not found in .deps/ (scripts/setup --windows fetches them)")
endif()

add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE
  SPDLOG_COMPILED_LIB SPDLOG_WCHAR_FILENAMES)
# Beast and the coroutines put more sections into one object than plain COFF allows.
add_compile_options(-Wa,-mbig-obj)
include_directories(SYSTEM ${WAYFOLD_WINDOWS_INCLUDE})

# GoogleTest, built with the cross compiler and without our warning flags.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_library(wayfold_windows_sources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/windows/boost_sources.cpp
  ${WAYFOLD_SPDLOG_SOURCES} ${WAYFOLD_FMT_SOURCES})
target_link_libraries(wayfold_windows_sources PUBLIC ws2_32 mswsock)

# Where a find_package remains, it finds the same folder; pkg-config looks only at mingw's libraries.
set(Boost_INCLUDE_DIR ${WAYFOLD_WINDOWS_INCLUDE} CACHE PATH "" FORCE)
set(ENV{PKG_CONFIG_LIBDIR} ${CMAKE_FIND_ROOT_PATH}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The names the Linux build gets from find_package.
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
target_link_libraries(Boost::headers INTERFACE wayfold_windows_sources)
foreach(name Boost::json Boost::url Boost::system)
  add_library(${name} ALIAS wayfold_windows_sources)
endforeach()
foreach(name spdlog::spdlog CLI11::CLI11)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
endforeach()
# xxHash compiled into the translation units that use it.
add_library(xxhash INTERFACE IMPORTED GLOBAL)
target_compile_definitions(xxhash INTERFACE XXH_INLINE_ALL)

# OpenSSL built from Debian's source package with the cross compiler, static, its libraries alone
# (no apps, engines or loadable modules): the TLS of the Windows build, which is the same library
# and code path as on Linux; the roots come from the Windows certificate store (net/tls.cpp).
file(GLOB WAYFOLD_OPENSSL_SOURCE LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/.deps/openssl-*/Configure)
if(NOT WAYFOLD_OPENSSL_SOURCE)
  message(FATAL_ERROR "OpenSSL's sources not found in .deps/ (scripts/setup --windows fetches them)")
endif()
get_filename_component(WAYFOLD_OPENSSL_SOURCE ${WAYFOLD_OPENSSL_SOURCE} DIRECTORY)
set(WAYFOLD_OPENSSL_BUILD ${CMAKE_BINARY_DIR}/openssl)
include(ExternalProject)
ExternalProject_Add(wayfold_openssl_build
  SOURCE_DIR ${WAYFOLD_OPENSSL_SOURCE}
  BINARY_DIR ${WAYFOLD_OPENSSL_BUILD}
  CONFIGURE_COMMAND ${WAYFOLD_OPENSSL_SOURCE}/Configure mingw64 no-shared no-tests no-module no-engine no-dso
    --cross-compile-prefix=x86_64-w64-mingw32-
  BUILD_COMMAND make -j8 build_libs
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${WAYFOLD_OPENSSL_BUILD}/libssl.a ${WAYFOLD_OPENSSL_BUILD}/libcrypto.a)
file(MAKE_DIRECTORY ${WAYFOLD_OPENSSL_BUILD}/include)
add_library(wayfold_openssl_crypto STATIC IMPORTED GLOBAL)
set_target_properties(wayfold_openssl_crypto PROPERTIES IMPORTED_LOCATION ${WAYFOLD_OPENSSL_BUILD}/libcrypto.a)
target_include_directories(wayfold_openssl_crypto SYSTEM INTERFACE ${WAYFOLD_OPENSSL_SOURCE}/include
  ${WAYFOLD_OPENSSL_BUILD}/include)
target_link_libraries(wayfold_openssl_crypto INTERFACE ws2_32 crypt32 advapi32 user32)
add_dependencies(wayfold_openssl_crypto wayfold_openssl_build)
add_library(wayfold_openssl_ssl STATIC IMPORTED GLOBAL)
set_target_properties(wayfold_openssl_ssl PROPERTIES IMPORTED_LOCATION ${WAYFOLD_OPENSSL_BUILD}/libssl.a)
target_link_libraries(wayfold_openssl_ssl INTERFACE wayfold_openssl_crypto)
add_dependencies(wayfold_openssl_ssl wayfold_openssl_build)
set(WAYFOLD_OPENSSL wayfold_openssl_ssl wayfold_openssl_crypto)

# wayfold-embed runs at build time, so it is built for this machine, not for Windows.
find_program(WAYFOLD_HOST_CXX NAMES c++ g++ REQUIRED)

// Tests of what POSIX systems alone have (FIFOs, /dev and /proc, mode bits, "/" as the separator)
// are skipped on Windows, where windows_*_test.cpp checks the Windows forms.
#pragma once
#include <gtest/gtest.h>

#ifdef _WIN32
#define SKIP_ON_WINDOWS(reason) GTEST_SKIP() << "POSIX only: " << (reason)
#else
#define SKIP_ON_WINDOWS(reason) static_cast<void>(0)
#endif

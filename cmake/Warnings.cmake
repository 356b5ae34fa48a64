# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the Nimbletrace Receiver developers
# Licensed under the GNU General Public License, version 3 or later.
# Every target of the project gets the same warnings; the test build makes them errors. A local
# that hides a member or another local, and an implicit conversion that can change a value
# (double to integer, 64 to 32 bits), are where quiet mistakes hide.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wconversion)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang's -Wconversion also counts every signed/unsigned mix; g++'s leaves those out in C++.
    # Both compilers check the same set.
    add_compile_options(-Wno-sign-conversion)
endif()
if(NIMBLETRACE_WERROR)
    add_compile_options(-Werror)
endif()
if(NIMBLETRACE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()
if(NIMBLETRACE_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Asio's handler invocation is wrapped in std::atomic_thread_fence, which ThreadSanitizer
        # does not model; its cross-thread hand-over goes through a mutex, which it does.
        add_compile_options(-Wno-tsan)
    endif()
endif()
# Under the sanitizers' instrumentation g++ 12 reports uninitialized reads inside libstdc++ that
# are not there (std::function members of std::regex states); the plain build keeps the warning.
if((NIMBLETRACE_SANITIZE OR NIMBLETRACE_TSAN) AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-maybe-uninitialized)
endif()
# The libFuzzer tree: every target carries coverage instrumentation and AddressSanitizer and
# UndefinedBehaviorSanitizer checks; only the fuzz targets themselves link libFuzzer's main.
if(NIMBLETRACE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "NIMBLETRACE_FUZZ needs clang: configure with CXX=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

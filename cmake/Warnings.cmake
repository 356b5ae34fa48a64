# Every target of the project gets the same warnings; the test build makes them errors.
add_compile_options(-Wall -Wextra -Wpedantic)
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

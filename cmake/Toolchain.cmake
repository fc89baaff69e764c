# Compiler cache, warnings and sanitizers shared by every target of ours.

find_program(VAULTMOOR_CCACHE ccache)
if(VAULTMOOR_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${VAULTMOOR_CCACHE}")
endif()

add_library(vaultmoor_options INTERFACE)
target_compile_options(vaultmoor_options INTERFACE -Wall -Wextra)
# gold links the large test programs in about half the time of the
# default linker; it comes with binutils.
include(CheckLinkerFlag)
check_linker_flag(CXX "-fuse-ld=gold" VAULTMOOR_HAS_GOLD)
if(VAULTMOOR_HAS_GOLD)
  target_link_options(vaultmoor_options INTERFACE -fuse-ld=gold)
endif()
if(VAULTMOOR_WERROR)
  target_compile_options(vaultmoor_options INTERFACE -Werror)
endif()
if(VAULTMOOR_TSAN)
  # ThreadSanitizer: a separate build, not combined with the others.
  target_compile_options(vaultmoor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vaultmoor_options INTERFACE -fsanitize=thread)
endif()
if(VAULTMOOR_SANITIZE)
  # Line tables are all a sanitizer report needs, and -O1 is the level the
  # sanitizers are made for; together they take a third off the build.
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  target_compile_options(vaultmoor_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vaultmoor_options INTERFACE -fsanitize=address,undefined)
endif()
if(VAULTMOOR_FUZZ)
  # Our libraries carry libFuzzer's coverage hooks and both sanitizers; the
  # fuzz programs link libFuzzer itself (tests/fuzz).
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VAULTMOOR_FUZZ needs clang: configure with CC=clang CXX=clang++")
  endif()
  if(VAULTMOOR_TSAN)
    message(FATAL_ERROR "VAULTMOOR_FUZZ and VAULTMOOR_TSAN do not go together")
  endif()
  target_compile_options(vaultmoor_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(vaultmoor_options INTERFACE -fsanitize=address,undefined)
endif()

# Compiler cache, warnings and sanitizers shared by every target of ours.

find_program(VAULTMOOR_CCACHE ccache)
if(VAULTMOOR_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${VAULTMOOR_CCACHE}")
endif()

add_library(vaultmoor_options INTERFACE)
target_compile_options(vaultmoor_options INTERFACE -Wall -Wextra)
if(VAULTMOOR_WERROR)
  target_compile_options(vaultmoor_options INTERFACE -Werror)
endif()
if(VAULTMOOR_TSAN)
  # ThreadSanitizer: a separate build, not combined with the others.
  target_compile_options(vaultmoor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vaultmoor_options INTERFACE -fsanitize=thread)
endif()
if(VAULTMOOR_SANITIZE)
  target_compile_options(vaultmoor_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(vaultmoor_options INTERFACE -fsanitize=address,undefined)
endif()

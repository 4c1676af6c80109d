# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu). The programs are linked statically, so that
# user-mode emulation (qemu-aarch64) runs them without the target's shared
# libraries; the emulator also runs the test binaries when their cases are
# listed and when ctest runs them. tools/cross_check.sh configures with it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(MP_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
  if(MP_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${MP_QEMU_AARCH64})
  endif()
endif()

# The warnings every build of ours compiles with, and BD_WERROR, which makes them errors.
#
# Beyond -Wall -Wextra -Wpedantic, only warnings that point at real faults and that the tree is
# clean of: a local or member hidden by another of the same name, a class deleted through its base
# without a virtual destructor, an overload that hides a virtual instead of overriding it (or an
# override not marked as one), a switch case falling into the next unannounced, a cast that drops
# const or hides what it converts, a format string that is not a literal, an #if on an undefined
# name, a class that copies while it defines its own destructor, a value that a conversion narrows
# (less a change of sign, which clang's -Wconversion adds and g++'s leaves out: ints index
# containers here on purpose), and on g++ twin conditions or branches, && and || mixed up, and a
# function without a declaration that another file might define again.
#
# Werror is for CI (.ci/run turns it on through ./test and fuzz/run), where a warning must stop
# the change; a developer's compiler, newer than CI's, may find new things to say, and that must
# not stop the build at home. It is verified with Debian's g++ 12 and clang 14 on the desktop; the
# web toolchain's clang is another version, so there the warnings stay warnings.
option(BD_WERROR "Treat compiler warnings as errors (CI)" OFF)

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wsuggest-override
                    -Wimplicit-fallthrough -Wcast-qual -Wold-style-cast -Wformat=2 -Wundef -Wdeprecated-copy-dtor
                    -Wconversion -Wno-sign-conversion)
add_compile_options("$<$<CXX_COMPILER_ID:GNU>:-Wduplicated-cond;-Wduplicated-branches;-Wlogical-op;-Wmissing-declarations>")
# clang's -Wshadow leaves out a member that hides one of its base's; g++ has no such warning.
add_compile_options("$<$<CXX_COMPILER_ID:Clang>:-Wshadow-field>")
# g++ 12 reports false overlaps inside std::string's operator+ when it optimises (-Wrestrict on
# "x" + std::string(...), a known false positive of that compiler); the code is the standard
# library's, so release builds would print warnings about nothing of ours.
add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)

if(BD_WERROR)
  if(EMSCRIPTEN OR BD_PLATFORM STREQUAL "web")
    message(STATUS "BD_WERROR is not applied to the web build: its compiler is not the one it was verified with")
  else()
    add_compile_options(-Werror)
  endif()
endif()

# Turns on the warnings every target of this project is held to, as errors: a warning left in
# one build is a fault in waiting, and the build is where it is cheapest to see. Code the
# project takes from elsewhere (GoogleTest, the system headers) is not held to them.
function(hostwick_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                           -Wno-sign-conversion -Werror)
endfunction()

# The platform backends are object libraries: the game's libraries call into
# the platform without naming a backend, and each program picks one at link time.
function(escadrille_use_backend target backend)
  target_link_libraries(${target} PRIVATE escadrille_platform_common escadrille_platform_${backend})
endfunction()

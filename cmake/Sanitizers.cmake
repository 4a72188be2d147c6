# -DVELREC_SANITIZE=address gives AddressSanitizer + UndefinedBehaviorSanitizer,
# -DVELREC_SANITIZE=thread gives ThreadSanitizer. Use a separate build folder for each.
if(VELREC_SANITIZE STREQUAL "address")
    set(_velrec_san_flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
elseif(VELREC_SANITIZE STREQUAL "thread")
    set(_velrec_san_flags -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT VELREC_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VELREC_SANITIZE must be empty, 'address' or 'thread', not '${VELREC_SANITIZE}'")
endif()
if(_velrec_san_flags)
    add_compile_options(${_velrec_san_flags})
    add_link_options(${_velrec_san_flags})
    message(STATUS "Sanitizers: ${VELREC_SANITIZE}")
endif()

# Checks the four constants of the identity file's key and IV derivation. A print path that reads the file
# must be built with the same values, so they are build settings rather than literals in the code.
# Offsets: unsigned 64-bit decimal numbers without leading zeros. Shift counts: 1 to 63.
function(zorvex_check_userid_constants key_offset key_shift iv_offset iv_shift)
    foreach(_pair "KEY_OFFSET;${key_offset}" "IV_OFFSET;${iv_offset}")
        list(GET _pair 0 _what)
        list(GET _pair 1 _value)
        string(LENGTH "${_value}" _len)
        if(NOT _value MATCHES "^(0|[1-9][0-9]*)$" OR _len GREATER 20
           OR (_len EQUAL 20 AND _value STRGREATER "18446744073709551615"))
            message(FATAL_ERROR "ZORVEX_USERID_${_what} must be an unsigned 64-bit decimal number, not '${_value}'")
        endif()
    endforeach()
    foreach(_pair "KEY_SHIFT;${key_shift}" "IV_SHIFT;${iv_shift}")
        list(GET _pair 0 _what)
        list(GET _pair 1 _value)
        if(NOT _value MATCHES "^[1-9][0-9]?$" OR _value GREATER 63)
            message(FATAL_ERROR "ZORVEX_USERID_${_what} must be a shift count from 1 to 63, not '${_value}'")
        endif()
    endforeach()
endfunction()

# Run with cmake -P: the identity file's derivation constants are accepted or refused at configure time.
# Called with ROW set, it checks that one set of values; otherwise it runs every row in a child process.
cmake_minimum_required(VERSION 3.16)
if(DEFINED ROW)
    include(${CMAKE_CURRENT_LIST_DIR}/../../userid/derivation.cmake)
    zorvex_check_userid_constants("${KEY_OFFSET}" "${KEY_SHIFT}" "${IV_OFFSET}" "${IV_SHIFT}")
    return()
endif()

# expected result, key offset, key shift, IV offset, IV shift
set(_rows
    "ok,2718281828459045,13,1414213562373095,7"
    "ok,0,1,0,63"
    "ok,18446744073709551615,32,1,1"
    "refused,1,0,1,7"
    "refused,1,64,1,7"
    "refused,1,7,1,-1"
    "refused,1,7,1,07"
    "refused,1,7,1,x"
    "refused,1,7,1,"
    "refused,18446744073709551616,7,1,7"
    "refused,-1,7,1,7"
    "refused,01,7,1,7"
    "refused,1,7,0x10,7")
set(_failures 0)
foreach(_line ${_rows})
    string(REPLACE "," ";" _row "${_line}")
    list(GET _row 0 _expected)
    list(GET _row 1 _key_offset)
    list(GET _row 2 _key_shift)
    list(GET _row 3 _iv_offset)
    list(LENGTH _row _n)
    set(_iv_shift "")
    if(_n GREATER 4)
        list(GET _row 4 _iv_shift)
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -DROW=1 -DKEY_OFFSET=${_key_offset} -DKEY_SHIFT=${_key_shift}
                            -DIV_OFFSET=${_iv_offset} -DIV_SHIFT=${_iv_shift} -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
    if((_expected STREQUAL "ok" AND NOT _rc EQUAL 0) OR (_expected STREQUAL "refused" AND _rc EQUAL 0))
        message(SEND_ERROR "expected ${_expected}: ${_key_offset} ${_key_shift} ${_iv_offset} '${_iv_shift}'")
        math(EXPR _failures "${_failures} + 1")
    endif()
endforeach()
if(_failures GREATER 0)
    message(FATAL_ERROR "${_failures} rows failed")
endif()

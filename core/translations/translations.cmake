# Included by core/CMakeLists.txt: the translations of the window's and the tool's texts. The .ts files here are
# the sources; their compiled .qm files are a resource of zorvex_core, so both programs carry them and nothing is
# looked up on disk.
find_package(Qt${QT_VERSION_MAJOR} REQUIRED COMPONENTS LinguistTools)

set(ZORVEX_LANGUAGES en zh_CN)
set(_ts_dir ${CMAKE_CURRENT_LIST_DIR})
set(_bin ${CMAKE_CURRENT_BINARY_DIR}/translations)
file(MAKE_DIRECTORY ${_bin})

# Every file of the programs whose texts are translated.
set(_globs)
foreach(_folder core core/ui device audit watermark userid flows pages app cli)
    list(APPEND _globs ${PROJECT_SOURCE_DIR}/${_folder}/*.cpp ${PROJECT_SOURCE_DIR}/${_folder}/*.h)
endforeach()
file(GLOB _sources CONFIGURE_DEPENDS ${_globs})
string(REPLACE ";" "\n" _list "${_sources}")
file(WRITE ${_bin}/sources.lst.new "${_list}\n")
configure_file(${_bin}/sources.lst.new ${_bin}/sources.lst COPYONLY)

set(_qm_files)
set(_ts_files)
set(_qrc_entries)
foreach(_lang ${ZORVEX_LANGUAGES})
    set(_ts ${_ts_dir}/zorvex_${_lang}.ts)
    set(_qm ${_bin}/zorvex_${_lang}.qm)
    list(APPEND _ts_files ${_ts})
    list(APPEND _qm_files ${_qm})
    string(APPEND _qrc_entries "        <file>zorvex_${_lang}.qm</file>\n")
    add_custom_command(
        OUTPUT ${_qm}
        COMMAND $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::lrelease> -silent -nounfinished ${_ts} -qm ${_qm}
        DEPENDS ${_ts}
        COMMENT "Compiling the ${_lang} translation"
        VERBATIM)
endforeach()

file(WRITE ${_bin}/translations.qrc.new
     "<RCC>\n    <qresource prefix=\"/translations\">\n${_qrc_entries}    </qresource>\n</RCC>\n")
configure_file(${_bin}/translations.qrc.new ${_bin}/translations.qrc COPYONLY)
qt_add_resources(_qrc_cpp ${_bin}/translations.qrc)
set_source_files_properties(${_qrc_cpp} PROPERTIES SKIP_AUTOMOC ON SKIP_AUTOUIC ON)
target_sources(zorvex_core PRIVATE ${_qrc_cpp} ${_qm_files})

# Checks the .ts files against the sources: lupdate brings a copy of each up to date with the code, and the build
# fails when a copy has an unfinished entry, a source text without a translation, or an entry whose source text
# has gone. The .ts files in the tree are never written by a build.
add_executable(zorvex_tscheck ${PROJECT_SOURCE_DIR}/scripts/tscheck.cpp)
target_link_libraries(zorvex_tscheck PRIVATE Qt::Core)

set(_copies)
foreach(_lang ${ZORVEX_LANGUAGES})
    list(APPEND _copies ${_bin}/check/zorvex_${_lang}.ts)
endforeach()
add_custom_command(
    OUTPUT ${_bin}/translations.checked
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_bin}/check
    COMMAND ${CMAKE_COMMAND} -E copy ${_ts_files} ${_bin}/check/
    COMMAND $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::lupdate> -silent -I ${PROJECT_SOURCE_DIR} -locations none @${_bin}/sources.lst -ts ${_copies}
    COMMAND zorvex_tscheck ${_copies}
    COMMAND ${CMAKE_COMMAND} -E touch ${_bin}/translations.checked
    DEPENDS ${_sources} ${_ts_files} ${_bin}/sources.lst zorvex_tscheck
    COMMENT "Checking the translations against the sources"
    VERBATIM)
add_custom_target(translations_check ALL DEPENDS ${_bin}/translations.checked)

# For developers: brings the .ts files in the tree up to date with the code (new texts come in unfinished,
# texts no longer in the code are dropped). Then translate the unfinished entries and build.
add_custom_target(
    update_translations
    COMMAND $<TARGET_FILE:Qt${QT_VERSION_MAJOR}::lupdate> -I ${PROJECT_SOURCE_DIR} -locations none -no-obsolete @${_bin}/sources.lst -ts ${_ts_files}
    DEPENDS ${_bin}/sources.lst
    COMMENT "Updating the .ts files in ${_ts_dir}"
    VERBATIM)

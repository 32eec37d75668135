# Translations: our own .ts files are compiled with lrelease at build time; Qt's own
# translations come from the system. Debian's qt_xx.qm only points at qtbase_xx.qm, so
# qtbase_xx.qm is what gets embedded, under the name qt_xx.qm.

set(ORV_LANGUAGES de fr hu pl ro)
set(ORV_QT_LANGUAGES de fr hu pl)   # Qt ships no Romanian translation
set(ORV_LANGUAGES_DIR ${CMAKE_SOURCE_DIR}/resources/languages)

find_path(ORV_QT_TRANSLATIONS_DIR qtbase_de.qm
    PATHS /usr/share/qt6/translations ${QT6_INSTALL_PREFIX}/translations
    NO_DEFAULT_PATH)
if(NOT ORV_QT_TRANSLATIONS_DIR)
    message(FATAL_ERROR "Qt's own translations (qtbase_de.qm) were not found; install qt6-translations-l10n")
endif()

# orv_add_translations(<target> PREFIX <prefix> [TS_DIR <dir>] [LANGUAGES ...] [QT_LANGUAGES ...])
# Embeds <prefix>_<lang>.qm and qt_<lang>.qm under ":/resources/languages".
function(orv_add_translations target)
    cmake_parse_arguments(arg "" "PREFIX;TS_DIR" "LANGUAGES;QT_LANGUAGES" ${ARGN})
    if(NOT arg_TS_DIR)
        set(arg_TS_DIR ${ORV_LANGUAGES_DIR})
    endif()
    if(NOT arg_LANGUAGES)
        set(arg_LANGUAGES ${ORV_LANGUAGES})
    endif()
    if(NOT DEFINED arg_QT_LANGUAGES)
        set(arg_QT_LANGUAGES ${ORV_QT_LANGUAGES})
    endif()

    set(outdir ${CMAKE_CURRENT_BINARY_DIR}/${target}_languages)
    file(MAKE_DIRECTORY ${outdir})
    set(files)
    foreach(lang IN LISTS arg_LANGUAGES)
        set(ts ${arg_TS_DIR}/${arg_PREFIX}_${lang}.ts)
        set(qm ${outdir}/${arg_PREFIX}_${lang}.qm)
        add_custom_command(OUTPUT ${qm}
            COMMAND Qt6::lrelease -silent -nounfinished ${ts} -qm ${qm}
            DEPENDS ${ts}
            COMMENT "Compiling ${arg_PREFIX}_${lang}.ts"
            VERBATIM)
        list(APPEND files ${qm})
    endforeach()
    foreach(lang IN LISTS arg_QT_LANGUAGES)
        configure_file(${ORV_QT_TRANSLATIONS_DIR}/qtbase_${lang}.qm ${outdir}/qt_${lang}.qm COPYONLY)
        list(APPEND files ${outdir}/qt_${lang}.qm)
    endforeach()
    qt_add_resources(${target} "${target}_languages"
        PREFIX "/resources/languages"
        BASE ${outdir}
        FILES ${files})
endfunction()

# orv_add_files_resource(<target> <name> <prefix> <base dir> FILES ...)
function(orv_add_files_resource target name prefix base)
    cmake_parse_arguments(arg "" "" "FILES" ${ARGN})
    qt_add_resources(${target} "${name}" PREFIX "${prefix}" BASE ${base} FILES ${arg_FILES})
endfunction()

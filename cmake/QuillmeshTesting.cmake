# quillmesh_add_test(<source> [KEYRING] [XVFB] [EVERY_CATALOGUE] [WATCH_LIMIT] [LABELS ...] [SOURCES ...] [LIBS ...])
# The one way tests are registered. The test name mirrors the source path below tests/
# (tests/net/tst_KCnxVpn.cpp -> net/tst_KCnxVpn). Every test runs through run_isolated.sh,
# which gives it a fresh HOME, XDG folders and runtime folder, and on the offscreen platform.
# KEYRING runs it against a private credential store too (run_keyring.sh) and labels it "keyring".
# XVFB runs it on an X server of its own instead (run_xvfb.sh) and labels it "xvfb".
# WATCH_LIMIT runs it where the system refuses inotify watches past a few (run_watch_limited.sh).
# EVERY_CATALOGUE runs it once more in each language shipped besides English (languages/*.ts),
# as <name>:<locale>, with QUILLMESH_TEST_CATALOGUE naming the locale (TestMain.h loads it before
# the application builds its texts).
function(quillmesh_add_test source)
    cmake_parse_arguments(T "KEYRING;XVFB;EVERY_CATALOGUE;WATCH_LIMIT" "" "LABELS;SOURCES;LIBS" ${ARGN})
    get_filename_component(abs ${source} ABSOLUTE)
    file(RELATIVE_PATH rel ${QUILLMESH_TESTS_DIR} ${abs})
    get_filename_component(dir ${rel} DIRECTORY)
    get_filename_component(base ${rel} NAME_WE)
    if(dir)
        string(REPLACE "/" "_" target "${dir}_${base}")
        set(name "${dir}/${base}")
    else()
        set(target ${base})
        set(name ${base})
    endif()
    # The test's own classes are the only ones moc must see, and the file includes its <base>.moc.
    # moc runs here without include paths: automoc would make it read every Qt header the test
    # includes, which costs about as much as compiling the test. Extra SOURCES get no moc.
    set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
    set(moc_file ${moc_dir}/${base}.moc)
    add_custom_command(OUTPUT ${moc_file}
        COMMAND Qt6::moc -o ${moc_file} ${abs}
        DEPENDS ${abs} Qt6::moc VERBATIM)
    qt_add_executable(${target} ${abs} ${moc_file} ${T_SOURCES})
    set_target_properties(${target} PROPERTIES
        AUTOMOC OFF AUTOUIC OFF
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_include_directories(${target} PRIVATE ${moc_dir})
    target_link_libraries(${target} PRIVATE quillmesh_testsupport ${T_LIBS})
    target_precompile_headers(${target} REUSE_FROM quillmesh_testsupport)
    set(wrappers ${QUILLMESH_TESTS_DIR}/run_isolated.sh)
    if(T_KEYRING)
        list(APPEND wrappers ${QUILLMESH_TESTS_DIR}/run_keyring.sh)
        list(APPEND T_LABELS keyring)
    endif()
    if(T_XVFB)
        list(APPEND wrappers ${QUILLMESH_TESTS_DIR}/run_xvfb.sh)
        list(APPEND T_LABELS xvfb)
    endif()
    if(T_WATCH_LIMIT)
        list(APPEND wrappers ${QUILLMESH_TESTS_DIR}/run_watch_limited.sh)
    endif()
    set(runs ${name})
    set(environments "")
    if(T_EVERY_CATALOGUE)
        file(GLOB catalogues ${PROJECT_SOURCE_DIR}/languages/*_*.ts)
        foreach(catalogue ${catalogues})
            get_filename_component(locale ${catalogue} NAME_WE)
            string(REGEX REPLACE "^[^_]*_" "" locale ${locale})
            if(NOT locale STREQUAL "en")
                list(APPEND runs ${name}:${locale})
                list(APPEND environments ${locale})
            endif()
        endforeach()
    endif()
    foreach(run ${runs})
        add_test(NAME ${run} COMMAND ${wrappers} $<TARGET_FILE:${target}>)
        # The end-to-end programs run several real peers per function and take minutes on a machine
        # whose cores are all busy with other tests: the bound is for a hang, not for a slow run.
        set_tests_properties(${run} PROPERTIES
            LABELS "${T_LABELS}"
            TIMEOUT 600
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUILLMESH_SERVICE_BIN=$<TARGET_FILE:quillmesh-service>;QUILLMESH_CLIENT_BIN=$<TARGET_FILE:quillmesh>;QUILLMESH_TESTPEER_BIN=$<TARGET_FILE:quillmesh-testpeer>;QUILLMESH_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
    endforeach()
    foreach(locale ${environments})
        set_property(TEST ${name}:${locale} APPEND PROPERTY ENVIRONMENT "QUILLMESH_TEST_CATALOGUE=${locale}")
    endforeach()
    set(QUILLMESH_LAST_TEST_TARGET ${target} PARENT_SCOPE)
endfunction()

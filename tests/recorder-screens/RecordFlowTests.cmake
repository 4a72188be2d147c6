# The recording flow, the countdown and the recording bar: the recorder runs in the test's own
# process (its start-up, root document and real engine) from a program folder of its own, whose
# editor is a stub that writes down its arguments. Each test has an X server with openbox.
set(_flow_bin "${CMAKE_CURRENT_BINARY_DIR}/program/bin")
add_custom_command(OUTPUT "${_flow_bin}/VelRecorderEditUI"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_flow_bin}"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/tests/app-windows/stub_editor.sh"
        "${_flow_bin}/VelRecorderEditUI"
    DEPENDS "${CMAKE_SOURCE_DIR}/tests/app-windows/stub_editor.sh"
    VERBATIM)
add_custom_target(record_flow_program_folder DEPENDS "${_flow_bin}/VelRecorderEditUI")

foreach(name tst_record_flow tst_countdown tst_record_bar tst_record_desktop)
    velrec_add_qtest(NAME ${name} BUILD_ONLY
        SOURCES ${name}.cpp RecorderScreensTest.h
        LIBRARIES VelRecorderProgram VelRecTestSupport PkgConfig::XCB)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${_flow_bin}")
    velrec_rpath_to_bin(${name} "${_flow_bin}")
    target_compile_definitions(${name} PRIVATE
        VELREC_QML_DIR="${VELREC_QML_DIR}"
        VELREC_RESOURCES_DIR="${VELREC_RESOURCES_DIR}"
        VELREC_IMAGE_PACK="${VELREC_IMAGE_PACK}"
        VELREC_RECORDER_PROGRAM="$<TARGET_FILE:VelRecorderUI>")
    add_dependencies(${name} record_flow_program_folder VelRecorderUI VelRecorderUtilsUIplugin
        VelRecorderIconFont VelRecorderImagePack)
    velrec_add_test(NAME ${name} LABELS recorder-screens DISPLAY own-with-wm
        COMMAND $<TARGET_FILE:${name}>)
endforeach()
# The "Window" path on a screen scaled 1.5: the layer and the start get the chosen window's
# rectangle in pixels, the frame around it is where the window is.
velrec_add_test(NAME tst_record_flow_scaled LABELS recorder-screens DISPLAY own-with-wm
    COMMAND $<TARGET_FILE:tst_record_flow> windowPathRecordsTheHelperWindow
    ENVIRONMENT "QT_SCALE_FACTOR=1.5")

# The poll tick of cComm: cost and allocations.
add_executable(bench_ccomm ${CMAKE_CURRENT_LIST_DIR}/bench_ccomm.cpp)
target_link_libraries(bench_ccomm PRIVATE tavrin_serial tavrin_platform_fakes benchmark::benchmark)
# What 99 pinned ports add to building and listing the port table. Needs ptys.
if(UNIX AND TARGET tavrin_cli)
  add_executable(bench_porttable ${CMAKE_CURRENT_LIST_DIR}/bench_porttable.cpp)
  target_link_libraries(bench_porttable PRIVATE bench_qt_main tavrin_cli tavrin_serial benchmark::benchmark util)
  target_compile_definitions(bench_porttable PRIVATE TAVRIN_CLI_PATH="$<TARGET_FILE:tavrin-cli>")
  add_dependencies(bench_porttable tavrin-cli)
endif()

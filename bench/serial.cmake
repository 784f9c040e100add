# The poll tick of cComm: cost and allocations.
add_executable(bench_ccomm ${CMAKE_CURRENT_LIST_DIR}/bench_ccomm.cpp)
target_link_libraries(bench_ccomm PRIVATE tavrin_serial tavrin_platform_fakes benchmark::benchmark)

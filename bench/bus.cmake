# The bus view with 247 stations: a live round's updates and redraws, under the offscreen platform.
add_executable(bench_bus ${CMAKE_CURRENT_LIST_DIR}/bench_bus.cpp)
target_link_libraries(bench_bus PRIVATE tavrin_app tavrin_platform_fakes benchmark::benchmark)

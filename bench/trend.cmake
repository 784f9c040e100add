# Trend redraw and memory with a day of rounds, under the offscreen platform.
add_executable(bench_trend ${CMAKE_CURRENT_LIST_DIR}/bench_trend.cpp)
target_link_libraries(bench_trend PRIVATE tavrin_trend tavrin_platform_fakes benchmark::benchmark)

# Codec, request framing and the monitor's append cost.
add_executable(bench_modbus bench_modbus.cpp)
target_link_libraries(bench_modbus PRIVATE tavrin_modbus tavrin_monitor_widget benchmark::benchmark)

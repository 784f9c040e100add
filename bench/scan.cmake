# The bus scan against the simulator on a pty, and network polling against its
# TCP server beside libmodbus and a raw socket. Needs pseudo-terminals.
if(UNIX AND TARGET tavrin_sim)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_SCAN_MODBUS REQUIRED IMPORTED_TARGET libmodbus)
  add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/bench_scan.cpp)
  target_link_libraries(bench_scan PRIVATE bench_qt_main tavrin_cli tavrin_exchange tavrin_bus tavrin_platform_fakes tavrin_sim benchmark::benchmark PkgConfig::BENCH_SCAN_MODBUS)
endif()

# Whole processes of this build (or BENCH_CLI_BEFORE's) against tavrin-sim:
# scans on both delivery models, network lines beside a bare loop,
# commissioning on a bench; and the window line's wake-ups in process.
if(UNIX AND TARGET tavrin_sim AND TARGET tavrin-cli AND TARGET tavrin-sim)
  add_executable(bench_speed ${CMAKE_CURRENT_LIST_DIR}/bench_speed.cpp)
  target_link_libraries(bench_speed PRIVATE tavrin_exchange tavrin_bus tavrin_platform_fakes tavrin_sim benchmark::benchmark)
  target_compile_definitions(bench_speed PRIVATE TAVRIN_CLI_PATH="$<TARGET_FILE:tavrin-cli>"
                                                 TAVRIN_SIM_PATH="$<TARGET_FILE:tavrin-sim>")
  add_dependencies(bench_speed tavrin-cli tavrin-sim)
endif()

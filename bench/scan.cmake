# The bus scan against the simulator on a pty, and network polling against its
# TCP server beside libmodbus and a raw socket. Needs pseudo-terminals.
if(UNIX AND TARGET tavrin_sim)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BENCH_SCAN_MODBUS REQUIRED IMPORTED_TARGET libmodbus)
  add_executable(bench_scan ${CMAKE_CURRENT_LIST_DIR}/bench_scan.cpp)
  target_link_libraries(bench_scan PRIVATE tavrin_cli tavrin_exchange tavrin_bus tavrin_platform_fakes tavrin_sim benchmark::benchmark PkgConfig::BENCH_SCAN_MODBUS)
endif()

# The simulator's turnaround on a pty against the wire time. Needs pseudo-terminals.
if(UNIX AND TARGET tavrin_sim)
  add_executable(bench_sim ${CMAKE_CURRENT_LIST_DIR}/bench_sim.cpp)
  target_link_libraries(bench_sim PRIVATE tavrin_sim benchmark::benchmark)
endif()

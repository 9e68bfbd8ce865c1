# Benchmarks of this feature.
add_executable(report_bench report_bench.cpp)
target_link_libraries(report_bench PRIVATE quenvale_core)

# Benchmarks of this feature.
add_executable(report_bench report_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(report_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(report_bench PRIVATE quenvale_services)

# The preview of a long report: time to the first page and memory while scrolling.
add_executable(preview_bench preview_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_include_directories(preview_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(preview_bench PRIVATE quenvale_screens)

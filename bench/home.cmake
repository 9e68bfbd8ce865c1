# Benchmarks of the home screen: a full reload on a ledger of 100,000 vouchers.
add_executable(home_reload_bench home_reload_bench.cpp process_memory.h synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(home_reload_bench PRIVATE quenvale_screens)
target_include_directories(home_reload_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

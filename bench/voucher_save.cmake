# The cost of one voucher save with the books' synchronous setting.
add_executable(voucher_save_bench voucher_save_bench.cpp synthetic_ledger.cpp synthetic_ledger.h)
target_link_libraries(voucher_save_bench PRIVATE quenvale_services)
target_include_directories(voucher_save_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

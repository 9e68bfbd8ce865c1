# The edit log at a million entries: a save, the chain's check, the History page's first screen.
add_executable(edit_log_bench edit_log_bench.cpp)
target_link_libraries(edit_log_bench PRIVATE quenvale_services)
# The History page itself over a long log, offscreen.
add_executable(history_page_bench history_page_bench.cpp)
target_link_libraries(history_page_bench PRIVATE quenvale_screens Qt6::Test)

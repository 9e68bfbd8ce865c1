target_sources(quenvale_ui PRIVATE
  backup_factory.cpp
  backups_screen.cpp backups_screen.h
  settings_screen.cpp settings_screen.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/wait_notice.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/wait_notice.h
)

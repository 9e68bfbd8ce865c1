target_sources(quenvale_ui PRIVATE
  backup_factory.cpp
  backups_screen.cpp backups_screen.h
  qt_file_dialogs.cpp qt_file_dialogs.h
  settings_screen.cpp settings_screen.h
  ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/wait_notice.cpp ${CMAKE_CURRENT_SOURCE_DIR}/../widgets/wait_notice.h
)

target_sources(quenvale_ui PRIVATE
  backup_factory.cpp
  qt_file_dialogs.cpp qt_file_dialogs.h
  settings_screen.cpp settings_screen.h
)

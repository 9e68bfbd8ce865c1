target_sources(quenvale_screens PRIVATE
  backup_factory.cpp
  backups_screen.cpp backups_screen.h
  settings_screen.cpp settings_screen.h
)

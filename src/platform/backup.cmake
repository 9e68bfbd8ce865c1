# Seams of the backups (file dialogs).
target_sources(quenvale_platform PRIVATE
  file_dialogs.cpp file_dialogs.h
)

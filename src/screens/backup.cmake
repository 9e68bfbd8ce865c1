target_sources(quenvale_ui PRIVATE
  backup_factory.cpp
)

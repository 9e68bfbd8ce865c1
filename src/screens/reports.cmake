target_sources(quenvale_ui PRIVATE
  reports_factory.cpp
)

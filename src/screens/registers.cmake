target_sources(quenvale_ui PRIVATE
  registers_factory.cpp
)

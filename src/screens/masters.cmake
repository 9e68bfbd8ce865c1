target_sources(quenvale_ui PRIVATE
  masters_factory.cpp
)

target_sources(quenvale_ui PRIVATE)

# Report layout kit and generators.

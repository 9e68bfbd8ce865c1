# Benchmarks of this feature.

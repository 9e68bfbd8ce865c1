// Compiled only to hold a precompiled header shared by other targets (see quenvale_precompile).

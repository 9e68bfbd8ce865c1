// Compiled only to hold its folder's precompiled header (see quenvale_add_test).

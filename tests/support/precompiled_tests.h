// The headers every test includes, compiled once for all test programs (see quenvale_add_test in
// tests/CMakeLists.txt).
#pragma once

#include "precompiled.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// precompiled_core.h and the widgets' headers, for the libraries and programs with a GUI.
#pragma once

#include "precompiled_core.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// The process's one QApplication (offscreen unless the caller chose a
// platform). A GUI test executable (kx_test ... GUI) has it before its first
// test; a fixture may call application() to be sure.
#pragma once

#include <QApplication>

namespace kxtest {

QApplication& application();

}  // namespace kxtest

#include "tests/support/qt_app.h"

#include <gtest/gtest.h>

// kx_test links this file into GUI executables by asking the linker for this
// symbol; nothing else refers to it.
extern "C" const int kxtest_qt_application = 1;

namespace kxtest {

QApplication& application() {
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "kxtest";
    static char* argv[] = {name, nullptr};
    return *new QApplication(argc, argv);  // lives as long as the process
}

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { application(); }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace

}  // namespace kxtest

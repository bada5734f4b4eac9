// One QApplication for the test process (offscreen unless told otherwise).
#include <QApplication>

#include <gtest/gtest.h>

namespace {
class QtAppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (QApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "kxtest";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};
const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
}  // namespace

// Form17 creates Quorin1 through the class registry by the control's CLSID:
// with the real module registered it gets a working dispatch interface; with
// an empty registry the program says how to register the control.
#include <QDir>
#include <QFile>

#include <dlfcn.h>
#include <sys/stat.h>

#include "common/quorin_ids.h"
#include "platform/automation/guid.h"
#include "platform/automation/registry.h"

#include "korvexa/forms/form17.h"
#include "platform/runtime/forms.h"
#include "tests/support/program_fixture.h"
#include "tests/support/test_folder.h"
#include "common/build_paths.h"

using namespace korvexa;
using kx::UiCallKind;

namespace {

// Each test starts with no Form17 loaded, so that Quorin1 is created afresh
// from the registry it writes, and leaves none behind.
class Form17RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        kxtest::application();
        kxtest::resetProgram();
        ASSERT_TRUE(dir.exists());
        qputenv("KX_REGISTRY", dir.filePath(QStringLiteral("registry.reg")).toUtf8());
        ui = kx::installScriptedUi();
    }
    void TearDown() override {
        kxtest::expectAnswersUsed(*ui);
        kxtest::resetProgram();
    }
    // Registers the control as the box advises, then loads Form17 again: the
    // control is created, and nothing is said.
    void registerAndExpectCreated(const kxauto::ControlLibrary& lib) {
        ASSERT_EQ(lib.registerServer(), S_OK) << kxauto::lastRegistryFailure();
        kx::unloadForm<Form17>();
        ui->clear();
        EXPECT_TRUE(ensureQuorin());
        EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    }

    const QDir dir{kxtest::testFolder("registries")};
    std::shared_ptr<kx::ScriptedUiServices> ui;
};

TEST_F(Form17RegistryTest, RegisteredControlIsCreatedByItsClsid) {
    std::string error;
    auto lib = kxauto::ControlLibrary::open(kxcommon::inBuild(KX_QUORIN_MODULE), &error);
    ASSERT_TRUE(lib) << error;
    ASSERT_EQ(lib->registerServer(), S_OK);
    EXPECT_TRUE(ensureQuorin());
    EXPECT_TRUE(Quorin1());
    EXPECT_EQ(ui->count(UiCallKind::MsgBox), 0);
    IDispatch* d = Quorin1().get();
    uint32_t count = 99;
    EXPECT_EQ(d->GetTypeInfoCount(&count), S_OK);
}

TEST_F(Form17RegistryTest, EmptyRegistryNamesTheRegistrationCommand) {
    EXPECT_FALSE(ensureQuorin());
    EXPECT_EQ(theForm17().createResult, REGDB_E_CLASSNOTREG);
    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox).text.contains("quorin-regsvr "));
}

// A registry entry whose library path is relative (a copy of the control
// below the current folder) counts as no registration: the program says so
// and loads nothing from the current folder.
TEST_F(Form17RegistryTest, RelativeLibraryPathIsNotLoaded) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sec/evil")));
    const QString copy = dir.filePath(QStringLiteral("sec/evil/quorin.so"));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kxcommon::inBuild(KX_QUORIN_MODULE)), copy));
    kxauto::Registry reg;
    reg.setValue("CLSID\\" + kxauto::guidToString(quorin_ids::CLSID_Quorin) + "\\InprocServer32", "",
                 "sec/evil/quorin.so");
    ASSERT_TRUE(reg.save());
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const bool created = ensureQuorin();
    QDir::setCurrent(cwd);
    const HRESULT createResult = theForm17().createResult;

    EXPECT_FALSE(created);
    EXPECT_EQ(createResult, REGDB_E_CLASSNOTREG);
    ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
    EXPECT_TRUE(ui->last(UiCallKind::MsgBox)
                    .text.startsWith(QStringLiteral("The Quorin control is not registered.\n\nThe registry ") +
                                     dir.filePath(QStringLiteral("registry.reg")) +
                                     QStringLiteral(" names its library by a relative path (sec/evil/quorin.so), "
                                                    "which is not loaded.\n\nRegister it with:")))
        << ui->last(UiCallKind::MsgBox).text.toStdString();
    EXPECT_EQ(::dlopen(copy.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// A registry that can be read but registers no control: the box says so,
// then names the registry and why (it does not exist, or holds no entry for
// the control, and which of its lines are no registry entries), and the
// registration it advises works.
TEST_F(Form17RegistryTest, ARegistryWithoutTheControlIsNamedWithTheReason) {
    std::string error;
    auto lib = kxauto::ControlLibrary::open(kxcommon::inBuild(KX_QUORIN_MODULE), &error);
    ASSERT_TRUE(lib) << error;
    const QString registry = dir.filePath(QStringLiteral("registry.reg"));
    const struct {
        const char* what;
        QByteArray text;  // none: no file
        QString reason;
    } cases[] = {
        {"no file", {}, QStringLiteral(" does not exist")},
        {"only its first line", "REGEDIT4\r\n", QStringLiteral(" holds no entry for it")},
        {"garbage after its first line", "REGEDIT4\n\n\x01\x02 not a registry\n[HKEY_CLASSES_ROOT\\Other]\n@=\"x\"\n"
                                         "trailing words\n\"open quote=\n",
         QStringLiteral(" holds no entry for it, and 3 of its lines are no registry entries (the first is line 3)")},
        {"one line of garbage", "REGEDIT4\n\xFF\xFE\n",
         QStringLiteral(" holds no entry for it, and its line 2 is no registry entry")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(registry);
        if (!c.text.isNull()) {
            QFile f(registry);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.text);
        }
        kx::unloadForm<Form17>();
        ui->clear();
        EXPECT_FALSE(ensureQuorin());
        EXPECT_EQ(theForm17().createResult, REGDB_E_CLASSNOTREG);
        ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
        const QString text = ui->last(UiCallKind::MsgBox).text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The Quorin control is not registered.\n\nThe registry ") +
                                    registry + c.reason +
                                    QStringLiteral(".\n\nRegister it with:\n\n    quorin-regsvr ")))
            << text.toStdString();

        registerAndExpectCreated(*lib);
    }
    kx::unloadForm<Form17>();
}

// The registry's name leads to a pipe, a device or a damaged file: the
// program neither waits on the pipe nor reads the device; it names the
// registry and the reason, and what it advises works (another registry, or
// the damaged file out of the way, then the registration).
TEST_F(Form17RegistryTest, ARegistryThatCannotBeReadIsNamedAndTheAdviceWorks) {
    std::string error;
    auto lib = kxauto::ControlLibrary::open(kxcommon::inBuild(KX_QUORIN_MODULE), &error);
    ASSERT_TRUE(lib) << error;
    const QString pipe = dir.filePath(QStringLiteral("pipe.reg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The default registry below XDG_DATA_HOME, damaged.
    const QByteArray xdg = qgetenv("XDG_DATA_HOME");
    const bool hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("kxauto")));
    const QString damaged = dir.filePath(QStringLiteral("kxauto/registry.reg"));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x01\x02 not a registry\n");
    }
    const struct {
        const char* what;
        QString registry;  // in KX_REGISTRY; empty: the default one
        QString reason;
        QString advice;
    } cases[] = {
        {"pipe", pipe, pipe + QStringLiteral(" is a named pipe, not a file"),
         QStringLiteral("Name a registry file of your own in KX_REGISTRY (or unset it), then register the control "
                        "with:")},
        {"device", QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero is a device, not a file"),
         QStringLiteral("Name a registry file of your own in KX_REGISTRY (or unset it), then register the control "
                        "with:")},
        {"damaged", {}, damaged + QStringLiteral(" is no registry file (its first line is not REGEDIT4)"),
         QStringLiteral("Remove or rename that file, then register the control with:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kx::unloadForm<Form17>();
        ui->clear();
        if (c.registry.isEmpty()) qunsetenv("KX_REGISTRY");
        else qputenv("KX_REGISTRY", QFile::encodeName(c.registry));
        EXPECT_FALSE(ensureQuorin());
        EXPECT_EQ(theForm17().createResult, REGDB_E_READREGDB);
        ASSERT_EQ(ui->count(UiCallKind::MsgBox), 1);
        const QString text = ui->last(UiCallKind::MsgBox).text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("The Quorin control cannot be found: the registry ") + c.reason +
                                    QStringLiteral(".\n\n") + c.advice + QStringLiteral("\n\n    quorin-regsvr ")))
            << text.toStdString();

        // As advised: another registry, or the damaged one out of the way.
        if (c.registry.isEmpty()) ASSERT_TRUE(QFile::rename(damaged, damaged + QStringLiteral(".old")));
        else qputenv("KX_REGISTRY", QFile::encodeName(dir.filePath(QStringLiteral("mine.reg"))));
        registerAndExpectCreated(*lib);
    }
    kx::unloadForm<Form17>();
    if (hadXdg) qputenv("XDG_DATA_HOME", xdg);
    else qunsetenv("XDG_DATA_HOME");
}

}  // namespace

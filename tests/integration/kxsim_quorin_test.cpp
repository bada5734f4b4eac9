// End to end in real time: the kxsim program serves the default car on a
// pseudo-terminal reached as COM1; quorin.so, registered by quorin-regsvr into
// a registry of the test's own, is created through that registry and called by
// dispatch identifier as the host calls it.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/quorin_ids.h"
#include "platform/automation/dispatch.h"

namespace {

namespace fs = std::filesystem;
using namespace quorin_ids;

// The kxsim program on a scenario, linked as `link`; stopped when it goes out
// of scope, also when the test fails half way.
class KxsimProcess {
public:
    KxsimProcess(const std::string& scenario, const std::string& link) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execl(KXSIM_BIN, KXSIM_BIN, "--link", link.c_str(), scenario.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        out_ = out[0];
        // The first line (the slave's path) comes once the link exists.
        pollfd p{out_, POLLIN, 0};
        char c;
        while (pid_ > 0 && slave_.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0 &&
               read(out_, &c, 1) == 1)
            slave_ += c;
    }
    ~KxsimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 200 && !ended; ++i) {
                ended = waitpid(pid_, &status, WNOHANG) == pid_;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
            }
        }
        if (out_ >= 0) close(out_);
    }
    KxsimProcess(const KxsimProcess&) = delete;
    KxsimProcess& operator=(const KxsimProcess&) = delete;

    bool ready() const { return pid_ > 0 && slave_.rfind("/dev/", 0) == 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string slave_;
};

struct TempDir {
    TempDir() {
        char tmpl[] = "/tmp/kxsim-quorin-XXXXXX";
        if (mkdtemp(tmpl)) path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    std::string path;
};

std::vector<std::u16string> strings(const VARIANT& v) {
    std::vector<std::u16string> out;
    if (v.vt != (VT_ARRAY | VT_BSTR) || !v.parray) return out;
    int32_t ub = -1;
    SafeArrayGetUBound(v.parray, 1, &ub);
    for (int32_t i = 0; i <= ub; ++i) {
        BSTR b = nullptr;
        SafeArrayGetElement(v.parray, &i, &b);
        out.push_back(kxauto::bstrText(b));
        SysFreeString(b);
    }
    return out;
}

TEST(KxsimQuorinIntegration, DefaultCarThroughTheRegisteredControl) {
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string link = dir.path + "/COM1";
    KxsimProcess kxsim("default", link);
    ASSERT_TRUE(kxsim.ready());
    setenv("QUORIN_COM1", link.c_str(), 1);

    const std::string registry = dir.path + "/registry.reg";
    setenv("KX_REGISTRY", registry.c_str(), 1);
    const std::string regsvr = std::string(QUORIN_REGSVR_PATH) + " '" + QUORIN_MODULE_PATH + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(regsvr.c_str()), 0);

    kxauto::DispatchClient quorin;
    ASSERT_EQ(kxauto::createInstance(CLSID_Quorin, quorin), S_OK);

    HRESULT hr = E_FAIL;
    const int32_t found = quorin.callInt(DISPID_SetComPort, {}, &hr);
    ASSERT_EQ(hr, S_OK);
    ASSERT_EQ(found & 0xFF, 1);
    EXPECT_EQ(found & 0x100, 0x100);  // on COM1

    VARIANT info;
    VariantInit(&info);
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(quorin.call(DISPID_GetKorvexa, {kxauto::byref(info)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    const auto ident = strings(info);
    VariantClear(&info);
    ASSERT_EQ(ident.size(), 15u);
    EXPECT_EQ(ident[0], std::u16string(1, u'\x01'));
    EXPECT_EQ(ident[1], std::u16string(1, u'\x01'));  // family 1
    EXPECT_EQ(ident[8], std::u16string(1, char16_t(12)));  // model 12
    EXPECT_EQ(ident[14], std::u16string(1, u'\x04'));

    ASSERT_EQ(quorin.call(DISPID_EngOrMet, {kxauto::argI4(1), kxauto::argI4(0x0110000C), kxauto::argI4(0),
                                            kxauto::argI4(0)}),
              S_OK);
    VARIANT data;
    VariantInit(&data);
    VariantInit(&result);
    ASSERT_EQ(quorin.call(DISPID_GetM22Data, {kxauto::byref(data)}, &result), S_OK);
    EXPECT_EQ(result.lVal, 0);
    const auto record = strings(data);
    VariantClear(&data);
    ASSERT_EQ(record.size(), 10u);
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(record[size_t(i)].empty()) << i;
    EXPECT_EQ(record[0], u"17825804");
    EXPECT_EQ(record[2], u"Engine Speed");
    EXPECT_EQ(record[3], u"RPM");
    // 800 to 3000 RPM in the default car.
    const double rpm = std::stod(kxauto::toU8(record[4]));
    EXPECT_GE(rpm, 800.0);
    EXPECT_LE(rpm, 3000.0);

    EXPECT_EQ(quorin.call(DISPID_Disconnect), S_OK);
}

}  // namespace

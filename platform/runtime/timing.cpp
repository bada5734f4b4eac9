#include "platform/runtime/timing.h"

#include "platform/runtime/forms.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTime>
#include <QTimer>

namespace kx {

namespace {
TimeSource& source() {
    static TimeSource s;
    return s;
}
std::function<void()>& yieldHook() {
    static std::function<void()> h;
    return h;
}
long long& yields() {
    static long long n = 0;
    return n;
}
double systemSecondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}
}  // namespace

float timer() {
    const double s = source() ? source()() : systemSecondsSinceMidnight();
    return static_cast<float>(s);
}

void setTimeSource(TimeSource s) { source() = std::move(s); }
void resetTimeSource() { source() = nullptr; }

void doEvents() {
    if (programEnding()) return;
    ++yields();
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (yieldHook()) yieldHook()();
}

void idleYield() {
    if (programEnding()) return;
    if (source() || !QCoreApplication::instance()) {
        doEvents();
        return;
    }
    ++yields();
    // A short wait in an event loop of its own: events are handled at once,
    // and the end of the program (which leaves every event loop) ends it.
    QEventLoop wait;
    QTimer::singleShot(10, &wait, &QEventLoop::quit);
    wait.exec();
    if (yieldHook()) yieldHook()();
}

void setYieldHook(std::function<void()> hook) { yieldHook() = std::move(hook); }

long long yieldCount() { return yields(); }

namespace {
// One turn of the wait: the yield, and with the real clock a short nap so
// that the wait does not keep a processor busy.
void waitTurn() {
    doEvents();
    if (!source()) QThread::msleep(1);
}
}  // namespace

void delay(float delayTime) {
    const float start = timer();
    float end = start + delayTime;  // held as a 32-bit float
    if (static_cast<double>(end) >= 86399.0) {
        end = static_cast<float>(static_cast<double>(end) - 86399.0);
        // Wait for the clock to restart after midnight: a reading below 1.0,
        // or any reading below the previous one (the restart was missed).
        float previous = start;
        for (;;) {
            if (programEnding()) return;
            const float now = timer();
            if (now < 1.0f || now < previous) break;
            previous = now;
            waitTurn();
        }
    }
    while (!programEnding() && timer() < end) waitTurn();
}

}  // namespace kx

// A scan tool and vehicle for Quorin's tests in virtual time: a responder on a
// TestPort that answers the identification, the keep-alive and the parameter
// requests from tables the test fills, and a fixture that connects the link to
// it through SelectedCom and SetComPort.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/serial/clock.h"
#include "platform/serial/test_port.h"
#include "quorin/link/link.h"
#include "quorin/link/requests.h"

namespace kxtest {

using Bytes = std::vector<uint8_t>;

// A reply frame from its vehicle message (header, service, data), the length
// byte being the message length unless given.
inline Bytes replyFrame(const Bytes& message, int length = -1) {
    Bytes f(15, 0);
    f[0] = 0x01;
    for (size_t i = 0; i < message.size() && i < 11; ++i) f[1 + i] = message[i];
    f[11] = static_cast<uint8_t>(length < 0 ? message.size() : length);
    f[14] = 0x04;
    return f;
}

class FakeVehicle {
public:
    int family = 1;            // reported by the identification reply
    bool toolPresent = true;   // answers the identification and the keep-alive
    uint32_t latencyMs = 20;   // reply delay after a request
    std::map<uint8_t, Bytes> mode01;            // PID -> data bytes A, B, ...
    std::map<uint8_t, uint8_t> mode01Negative;  // PID -> response code of a 7F reply
    std::map<uint16_t, Bytes> mode22;           // PID -> data bytes (families 1 and 2)
    std::map<uint8_t, Bytes> packets;           // data packet -> data from byte 6
    // Answers the support bitmap (PID $00), unless mode01 gives it, with the
    // lamp (PID $01) and the PIDs of mode01: a real module answers it.
    bool answersBitmap = true;
    // Sees every request first; returns true when it answered (or chose silence).
    std::function<bool(kxserial::TestPort&, const Bytes&)> custom;

    void attach(kxserial::TestPort& port) {
        port.setResponder([this](kxserial::TestPort& p, const Bytes& w) { respond(p, w); });
    }

    void respond(kxserial::TestPort& p, const Bytes& w) {
        if (w.size() != 15) return;
        if (custom && custom(p, w)) return;
        const uint64_t at = p.clock().nowMs() + latencyMs;
        if (w[1] == 0x68 && w[2] == 0x6A && w[4] == 0x01 && w[12] == 0x80) {  // identification
            if (toolPresent) p.arrive({0x01, uint8_t(family), 24, 5, 1, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0x04}, at);
            return;
        }
        if (w[1] == 0x68 && w[12] == 0x40) {  // keep-alive
            if (toolPresent) p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x7E, 0x00}), at);
            return;
        }
        if ((w[1] == 0x68 || w[1] == 0x61) && w[4] == 0x01) {  // service $01
            const uint8_t pid = w[5];
            if (auto n = mode01Negative.find(pid); n != mode01Negative.end()) {
                p.arrive(replyFrame({0x48, 0x6B, 0x10, 0x7F, 0x01, pid, 0x00, 0x00, n->second}), at);
                return;
            }
            auto d = mode01.find(pid);
            if (d == mode01.end() && pid == 0x00 && answersBitmap) {
                Bytes bitmap = {0x48, 0x6B, 0x10, 0x41, 0x00, 0x80, 0, 0, 0};
                for (const auto& [q, data] : mode01)
                    if (q >= 0x01 && q <= 0x20) bitmap[5 + (q - 1) / 8] |= uint8_t(0x80 >> ((q - 1) % 8));
                p.arrive(replyFrame(bitmap), at);
                return;
            }
            if (d == mode01.end()) return;  // silence
            Bytes msg = {0x48, 0x6B, 0x10, 0x41, pid};
            msg.insert(msg.end(), d->second.begin(), d->second.end());
            p.arrive(replyFrame(msg), at);
            return;
        }
        if ((w[1] == 0x6C || w[1] == 0xC4) && w[4] == 0x22) {  // service $22
            auto d = mode22.find(uint16_t(w[5] << 8 | w[6]));
            if (d == mode22.end()) return;
            Bytes msg = {0x6C, 0xF1, 0x10, 0x62, w[5], w[6]};
            msg.insert(msg.end(), d->second.begin(), d->second.end());
            p.arrive(replyFrame(msg), at);
            return;
        }
        if (w[1] == 0x6C && w[4] == 0x2A) {  // data packet
            auto d = packets.find(w[6]);
            if (d == packets.end()) return;
            Bytes msg = {0x6C, 0xF1, 0x10, 0x6A, w[6]};
            msg.insert(msg.end(), d->second.begin(), d->second.end());
            p.arrive(replyFrame(msg), at);
        }
    }
};

// Connects the link to a FakeVehicle on COM1 in virtual time.
class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<kxserial::VirtualClock>();
        opener = std::make_shared<kxserial::TestPortOpener>(*clock);
        port = &opener->add(1);
        vehicle.attach(*port);
        quorin::link::setPortOpener(opener);
        quorin::link::setClock(clock);
        connect();
    }

    // Finds the tool on the selected port; the family the vehicle reports is
    // the link's. The car's modules are read, as a connection reads them
    // before its first poll.
    void connect() {
        quorin::link::SelectedCom(1);
        ASSERT_EQ(quorin::link::SetComPort(), vehicle.family);
        quorin::link::readModules();
        writeMark = port->writes().size();
    }

    // Frames written since the connect (or since the last mark).
    std::vector<Bytes> sent() const {
        return std::vector<Bytes>(port->writes().begin() + static_cast<long>(writeMark), port->writes().end());
    }
    void mark() { writeMark = port->writes().size(); }

    std::shared_ptr<kxserial::VirtualClock> clock;
    std::shared_ptr<kxserial::TestPortOpener> opener;
    kxserial::TestPort* port = nullptr;
    FakeVehicle vehicle;
    size_t writeMark = 0;
};

}  // namespace kxtest

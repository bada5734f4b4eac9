// The request primitives: one per protocol family and request kind. Each builds
// one 15-byte frame, sends it, reads and checks the replies with their retries
// and assembles the raw value. With the scale-only flag they send nothing and
// leave the value as the caller set it. Results are DecodeResults.
#pragma once

#include <cstdint>

namespace quorin::link {

// Reply buffers are the caller's, 15 bytes; after a call they hold the last frame read.
int32_t RequestFamily1Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily2Mode22(uint8_t hi, uint8_t lo, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestMode01(uint8_t service, uint8_t pid, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily3Command36(uint8_t service, uint8_t pid, uint8_t* reply, uint8_t scaleOnly, float& value);
int32_t RequestFamily1DataPacket(uint8_t packet, uint8_t* reply, uint8_t scaleOnly);
// `scanMode`: a supported-parameter scan runs (ParamState::ScanMode). Only then
// is a value of 15 or 240 re-read to see whether it flips to its complement.
int32_t RequestFamily3Command14(uint8_t argument, uint8_t* reply, uint8_t scaleOnly, float& value, bool scanMode);
int32_t RequestFamily3Command22(uint8_t argument, uint8_t* reply, uint8_t scaleOnly, float& value);

// The keep-alive frame RequestMode01 sends before its fourth and eighth try.
extern const uint8_t kKeepAliveFrame[15];

}  // namespace quorin::link

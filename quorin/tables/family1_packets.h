// The family 1 data-packet table and its scan lists, shared by the decoder,
// the scan and their tests.
//
// A ParameterCode of this table reads 0x01FVbbdd: V the data list the packet
// follows (0 to 4), bb the byte position of the value in the packet (0 to 5),
// dd the packet identifier, the only part that is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/parameters.h"

namespace quorin::tables::family1packets {

using kxcommon::ParameterCode;

// Reply byte of a packet byte position: positions 0 to 4 are reply bytes 6 to
// 10, position 5 is reply byte 12 (byte 11 is the frame's length byte).
int replyByteOf(int position);

// The data list the stored VIN selects for the scan: 1, 2, 3 (which also runs
// the codes of list 4) or 0.
int chooseScanLayout();

// The codes the scan offers for a chosen data list, in order.
std::span<const ParameterCode> scanList(int layout);

}  // namespace quorin::tables::family1packets

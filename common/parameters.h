// Types that cross the control and its host: ParameterCode, CategoryMask,
// ProtocolFamily, DecodeResult and the layout of a ParameterRecord.
#pragma once

#include <cstdint>

namespace kxcommon {

// 32-bit parameter identifier: bits 24-31 table, 20-23 kind, 16-19 variant,
// 0-15 identifier within the table.
using ParameterCode = int32_t;

// CategoryMask: bit 31 set for every parameter but "Current Time" (mask 0).
using CategoryMask = int32_t;
enum : uint32_t {
    CatBase = 0x80000000u,
    CatFuelSystem = 1u << 30,
    CatOperatingConditions = 1u << 29,
    CatIgnition = 1u << 28,
    CatEmissions = 1u << 27,
    CatAccessories = 1u << 26,
    CatTransmission = 1u << 25,
    CatDiagnostics = 1u << 24,
    CatMisfire = 1u << 23,
    CatPerformance = 1u << 22,
    CatHydraulicSystems = 1u << 21,
};

// ProtocolFamily: 0 none or playback, 1, 2, 3.
using ProtocolFamily = int32_t;

// Result of every request primitive and decoder.
enum DecodeResult : int32_t {
    DecodeOk = 0,            // record filled
    DecodeNoReply = 1,       // no complete frame (lost communication)
    DecodeNotSupported = 2,  // no valid reply, or not supported
    DecodeNegative11 = 3,    // negative reply, response code 0x11
    DecodeNegative = 4,      // any other negative reply
    DecodeNoTool = 9,        // no scan tool / no communication
    DecodeNoFamily = 99,     // no protocol family found (VIN)
};

// A result the vehicle gave as its answer to the request: the value asked
// for, or a negative reply (it lacks what was asked). No reply, and replies
// of which none answers the request, are no answer.
constexpr bool isVehicleAnswer(int32_t result) {
    return result == DecodeOk || result == DecodeNegative11 || result == DecodeNegative;
}

// What the vehicle did for the last trouble-code or MIL service (GetDTCs,
// GetpDTCs, FreezeFrame, ClearDTC, ClearFreezeAndFail, CheckMIL), as
// GetVehicleReply tells it. The services' own results cannot say it: "no
// codes" and "lamp off" are also what they give when nothing answered.
enum VehicleReply : int32_t {
    ReplyAnswered = 0,  // the vehicle answered what the service asked
    ReplyNone = 1,      // a request that needs its answer got none: the service was not answered
    ReplyNotAsked = 2,  // the service asked it nothing (nothing to ask of this vehicle)
    ReplyRefused = 3,   // the vehicle refused a request whose data the service needs: an answer
                        // without data, which says nothing of what was asked (never "no codes")
};

// The scan tool's identification, as GetKorvexa hands it over: 15 bytes, one
// a result string. A reply is an identification the tool validly gave when
// it is framed by 0x01 and 0x04 and its family byte (byte 1) names a protocol
// family; an echo of the request or a byte corrupted on the way says nothing
// of the tool.
constexpr int IdentificationSize = 15;
// The model code (byte 8) of the multi-protocol scan tool, whose protocol
// family the VIN read itself may switch (the protocol trial, family 3 for the
// VIN) and the trouble-code services switch while they ask.
constexpr int32_t MultiProtocolModel = 123;
constexpr bool isValidIdentification(const uint8_t* reply) {
    return reply[0] == 0x01 && reply[IdentificationSize - 1] == 0x04 && reply[1] >= 1 && reply[1] <= 3;
}

// The six strings of a ParameterRecord, in order.
enum RecordField : int {
    RecCode = 0,
    RecCategory = 1,
    RecName = 2,
    RecUnit = 3,
    RecValue = 4,
    RecRaw = 5,
    RecordFieldCount = 6,
};

// Widths of the six record buffers in bytes, terminator included: a record
// text holds at most width - 1 characters and is cut to fit. The unit buffer
// has one byte more than the eleven characters the tables use, so that the
// one longer unit, "% enrichment", is carried whole.
constexpr int RecordFieldWidth[RecordFieldCount] = {12, 12, 76, 13, 20, 12};

// The computed parameters (table 0x00, kind 0).
enum : int32_t {
    CodeEnginePower = 1,
    CodeCurrentTime = 2,
};

// Units flag handed to the decoders.
enum : int32_t {
    UnitsMetric = 0,
    UnitsEnglish = 1,
};

// Elements of the ResultArray each list-returning method creates.
enum : uint32_t {
    ResultSizeGetSupported = 3000,  // up to 500 whole records, the most a configuration stores
    ResultSizeGetM22Data = 10,
    ResultSizeFreezeFrame = 600,
    ResultSizeGetKorvexa = 15,
    ResultSizeGetVIN = 10,
    ResultSizeGetModuleInfo = 1,
    ResultSizeDTC = 10,  // the code lists: 10, or one element an entry when a list holds more
};

}  // namespace kxcommon

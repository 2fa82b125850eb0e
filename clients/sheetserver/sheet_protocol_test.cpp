/*
 * Tests the request and reply codec (round trips, exact byte layout, refusal texts, the text limit
 * at its boundary) and ProtocolServer driven by StandInCoreCalls. The server tests go through
 * handle with decoded requests, except one that goes through handle_payload with raw bytes. They
 * check that objects keep their own error texts and outputs, that the object count is bounded,
 * that the method set decides which DISPIDs exist, and that a malformed payload comes back as a
 * refusal instead of an exception.
 */
#include "clients/sheetserver/sheet_protocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "clients/sheetserver/protocol_server.h"
#include "clients/sheetserver/stand_in_core_calls.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::string_literals;

// Returns the refusal text, or "(decoded)" when decoding succeeds, so that a case that should have
// failed shows up in the starts_with check as a visible text rather than a throw.
std::string protocol_error_of(std::string_view payload) {
    try {
        decode_request(payload);
    } catch (const ProtocolError& error) {
        return error.what();
    }
    return "(decoded)";
}

// The Invoke request carries every ValueKind, including an omitted argument and an empty text, and
// object 0xFFFFFFFF checks the top of the u32 range; equality on the decoded variant also checks
// that each value keeps its kind.
TEST(SheetProtocol, RequestsAndRepliesSurviveEncoding) {
    const Request requests[] = {
        {RequestKind::Create, 0, 0, {}},
        {RequestKind::CreateRenderer, 0, 0, {}},
        {RequestKind::Destroy, 7, 0, {}},
        {RequestKind::ErrorText, 0xFFFFFFFF, 0, {}},
        {RequestKind::Invoke,
         3,
         0xD8,
         {"H-\xC3\xA9-OH"s, Value{}, std::int32_t{-20}, 2.5, true, false, ""s}},
    };
    for (const Request& request : requests) {
        EXPECT_EQ(decode_request(encode_request(request)), request);
    }
    const Reply replies[] = {
        {ReplyStatus::Done, 1179.6338},
        {ReplyStatus::MethodFailed, "class x: y\r\nz"s},
        {ReplyStatus::Refused, std::numeric_limits<double>::infinity()},
        {ReplyStatus::Done, Value{}},
        {ReplyStatus::Event, "3 redraw"s},
    };
    for (const Reply& reply : replies) {
        EXPECT_EQ(decode_reply(encode_reply(reply)), reply);
    }
}

// Traced bytes: 'I', the object 0x01020304 as 04 03 02 01, the DISPID as E6 00 00 00, the count
// 01, tag 02 for Integer, then 5 as 05 00 00 00.
TEST(SheetProtocol, IntegersAndFramesAreLittleEndian) {
    const std::string payload =
        encode_request({RequestKind::Invoke, 0x01020304, 0xE6, {std::int32_t{5}}});
    EXPECT_EQ(payload, "I\x04\x03\x02\x01\xE6\x00\x00\x00\x01\x02\x05\x00\x00\x00"s);
    // The header of a 2-byte payload is the length 2, least significant byte first.
    EXPECT_EQ(framed("ab").substr(0, 4), "\x02\x00\x00\x00"s);
}

// Each reason is a prefix of the expected text. A text count of 0xFFFFFFFF is refused by the size
// limit before the remaining bytes are counted. "C\x00" fails only because Create takes no
// operands. A lone NUL byte is refused like invalid UTF-8.
TEST(SheetProtocol, RefusesMalformedRequestsWithAReason) {
    const struct {
        std::string payload;
        const char* reason;
    } cases[] = {
        {""s, "Truncated message: the request kind"},
        {"X"s, "Unknown request kind 88."},
        {"D\x01\x00"s, "Truncated message: the object needs 4 bytes, 2 are left."},
        {"C\x00"s, "1 unexpected bytes after the end of the message."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x11"s, "Too many arguments: 17 (at most 16)."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x02\x00"s, "Truncated message: the value tag"},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x09"s, "Unknown value tag 9."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x04\x02"s, "Invalid Boolean value 2."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x01\xFF\xFF\xFF\xFF"s,
         "Text of 4294967295 bytes exceeds the limit of 10000000 bytes."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x01\x05\x00\x00\x00"
         "ab"s,
         "Truncated message: the text needs 5 bytes, 2 are left."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x01\x02\x00\x00\x00\xC3\x28"s,
         "Text is not valid UTF-8 or holds a NUL character."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x01\x01\x00\x00\x00\x00"s,
         "Text is not valid UTF-8 or holds a NUL character."},
        {"I\x01\x00\x00\x00\xE6\x00\x00\x00\x01\x03\x00\x00"s, "Truncated message: the double"},
    };
    for (const auto& c : cases) {
        // On failure the streamed text shows the whole message that was actually produced.
        EXPECT_TRUE(protocol_error_of(c.payload).starts_with(c.reason))
            << protocol_error_of(c.payload);
    }
}

// The encoder accepts a 10000001-byte text. Only the decoder enforces kMaxTextBytes, with exactly
// kMaxTextBytes still allowed.
TEST(SheetProtocol, TextLimitHoldsAtItsBoundary) {
    const std::string largest(kMaxTextBytes, 'A');
    const Request request{RequestKind::Invoke, 1, 0xD7, {largest}};
    EXPECT_EQ(decode_request(encode_request(request)), request);
    std::string over = encode_request({RequestKind::Invoke, 1, 0xD7, {largest + "A"}});
    EXPECT_EQ(protocol_error_of(over),
              "Text of 10000001 bytes exceeds the limit of 10000000 bytes.");
}

// Create replies with the new object as an integer, so the id is read back through std::get and
// cast to the u32 that later requests use.
TEST(ProtocolServer, KeepsObjectsApartAndRefusesUnknownOnes) {
    StandInCoreCalls core;
    ProtocolServer server(core);
    const Reply first = server.handle({RequestKind::Create});
    const Reply second = server.handle({RequestKind::Create});
    ASSERT_EQ(first.status, ReplyStatus::Done);
    const auto id = static_cast<std::uint32_t>(std::get<std::int32_t>(first.value));
    EXPECT_NE(std::get<std::int32_t>(second.value), static_cast<std::int32_t>(id));

    EXPECT_EQ(server.handle({RequestKind::Invoke, id, 0xC9, {}}),
              (Reply{ReplyStatus::Done, "5.0"s}));
    // An unknown DISPID is a refusal (status 2), not a method failure, and the object stays
    // usable.
    EXPECT_EQ(server.handle({RequestKind::Invoke, id, 0x999, {}}),
              (Reply{ReplyStatus::Refused, "Unknown DISPID 0x999."s}));
    // A failed call leaves its text with its own object only.
    EXPECT_EQ(server.handle({RequestKind::Invoke, id, 0xE6, {}}).status, ReplyStatus::MethodFailed);
    // ErrorText reports the latest failure of that object; the second object, which had no failed
    // call, answers an empty text.
    EXPECT_EQ(server.handle({RequestKind::ErrorText, id}),
              (Reply{ReplyStatus::Done,
                     "Argument \"protein_text_or_molfile\" of VANTREL_MW_MONO is missing."s}));
    const auto other = static_cast<std::uint32_t>(std::get<std::int32_t>(second.value));
    EXPECT_EQ(server.handle({RequestKind::ErrorText, other}), (Reply{ReplyStatus::Done, ""s}));

    // Destroy answers a default Reply (Done with none), after which the id is refused like any
    // unknown object.
    EXPECT_EQ(server.handle({RequestKind::Destroy, id}), (Reply{}));
    EXPECT_EQ(server.handle({RequestKind::Invoke, id, 0xC9, {}}),
              (Reply{ReplyStatus::Refused, "There is no object " + std::to_string(id) + "."}));
}

TEST(ProtocolServer, LimitsTheNumberOfObjects) {
    StandInCoreCalls core;
    ProtocolServer server(core);
    for (std::size_t i = 0; i < kMaxObjects; ++i) {
        ASSERT_EQ(server.handle({RequestKind::Create}).status, ReplyStatus::Done);
    }
    // The limit counts live objects: after a destroy, Create succeeds again, which holds only if
    // object 17 was among those created.
    EXPECT_EQ(server.handle({RequestKind::Create}),
              (Reply{ReplyStatus::Refused, "Too many objects (at most 4096)."s}));
    server.handle({RequestKind::Destroy, 17});
    EXPECT_EQ(server.handle({RequestKind::Create}).status, ReplyStatus::Done);
}

TEST(ProtocolServer, HandsOutOutputParametersAndKeepsServerMethodsFromAFuzzer) {
    StandInCoreCalls core;
    ProtocolServer server(core);
    const auto id = static_cast<std::uint32_t>(
        std::get<std::int32_t>(server.handle({RequestKind::Create}).value));
    // For a server method invoke returns the first output as the result, so output index 1 is the
    // first further output and index 2 lies past the end.
    EXPECT_EQ(server.handle({RequestKind::Invoke, id, 0x320, {"2"s}}),
              (Reply{ReplyStatus::Done, "NAME_2"s}));
    // For Output the dispid field carries the output index, and the round trip checks that it is
    // encoded.
    const Request output{RequestKind::Output, id, 1};
    EXPECT_EQ(decode_request(encode_request(output)), output);
    EXPECT_EQ(server.handle(output), (Reply{ReplyStatus::Done, "DESC_2"s}));
    EXPECT_EQ(server.handle({RequestKind::Output, id, 2}),
              (Reply{ReplyStatus::Refused, "There is no output 2."s}));

    // With MethodSet::CellFunctions this DISPID is refused as unknown, the same refusal as a
    // DISPID that no table holds.
    ProtocolServer cells_only(core, MethodSet::CellFunctions);
    const auto cell_id = static_cast<std::uint32_t>(
        std::get<std::int32_t>(cells_only.handle({RequestKind::Create}).value));
    EXPECT_EQ(cells_only.handle({RequestKind::Invoke, cell_id, 0x301, {"/tmp/x.sdf"s, false}}),
              (Reply{ReplyStatus::Refused, "Unknown DISPID 0x301."s}));
}

TEST(ProtocolServer, AnswersAMalformedPayloadWithARefusal) {
    StandInCoreCalls core;
    ProtocolServer server(core);
    // handle_payload does not let the ProtocolError escape: it encodes a Refused reply with the
    // decoder's text, here for 'Q', byte 81.
    EXPECT_EQ(decode_reply(server.handle_payload("Q")),
              (Reply{ReplyStatus::Refused, "Unknown request kind 81."s}));
}

}  // namespace
}  // namespace quorvane::sheetserver

namespace quorvane::sheetserver {
namespace {

// A server built with only a method set has no way to draw, so CreateRenderer is refused while the
// session goes on.
TEST(ProtocolServer, OffersCellRenderersOnlyWithAFactory) {
    StandInCoreCalls core;
    ProtocolServer server(core, MethodSet::CellFunctions);
    EXPECT_EQ(server.handle({RequestKind::CreateRenderer}),
              (Reply{ReplyStatus::Refused, std::string("This server draws no cell pictures.")}));
}

}  // namespace
}  // namespace quorvane::sheetserver

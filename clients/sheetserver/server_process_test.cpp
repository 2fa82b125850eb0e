// VantrelComServer as its users run it: a real process over pipes, and its command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "clients/shared/client_test_support.h"
#include "clients/shared/core_library.h"
#include "clients/shared/regular_file.h"
#include "clients/sheetserver/error_text.h"
#include "clients/sheetserver/server_client.h"
#include "testlib/ordinary_user.h"
#include "testlib/patience.h"
#include "testlib/process_deadline.h"
#include "testlib/team_members.h"

namespace quorvane::sheetserver {
namespace {

using namespace std::string_literals;

const std::vector<std::string> kHome = {"VANTREL_FOR_SPREADSHEETS_5_HOME="s +
                                        VANTREL_CLIENT_TEST_HOME};
const std::string kPeptide = "[Ac]-CYIQNCPLG-[NH2]";

std::uint32_t create_object(ServerClient& server) {
    const Reply reply = server.call({RequestKind::Create});
    EXPECT_EQ(reply.status, ReplyStatus::Done);
    return static_cast<std::uint32_t>(std::get<std::int32_t>(reply.value));
}

double monoisotopic_mass_from_binding(const std::string& protein) {
    client::test::ScopedVariable home("VANTREL_DESKTOP_5_HOME", VANTREL_CLIENT_TEST_HOME);
    client::CoreLibrary library;
    return library.CoreProteinMw(protein, 2002);
}

TEST(ServerProcess, AnswersCallsByDispidAndEndsWhenInputCloses) {
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    EXPECT_EQ(server.call({RequestKind::Invoke, object, 0xE6, {kPeptide}}),
              (Reply{ReplyStatus::Done, monoisotopic_mass_from_binding(kPeptide)}));
    EXPECT_EQ(
        server.call({RequestKind::Invoke, object, 0xD8, {"H-AG-OH"s}}).value,
        server.call({RequestKind::Invoke, object, 0xD8, {"H-AG-OH"s, std::int32_t{20}}}).value);

    const Reply failed = server.call({RequestKind::Invoke, object, 0xE6, {"H-AZ(-OH"s}});
    EXPECT_EQ(failed.status, ReplyStatus::MethodFailed);
    EXPECT_EQ(server.call({RequestKind::ErrorText, object}),
              (Reply{ReplyStatus::Done, failed.value}));
    EXPECT_EQ(server.call({RequestKind::Destroy, object}), Reply{});
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

// Each bad message gets a refusal, and the next good call is answered as usual.
TEST(ServerProcess, RefusesHostileMessagesAndKeepsRunning) {
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    const Request version{RequestKind::Invoke, object, 0xC9, {}};
    const struct {
        std::string bytes;
        const char* reply;
    } cases[] = {
        {framed("Z"), "Unknown request kind 90."},
        {framed(""), "Truncated message: the request kind needs 1 bytes, 0 are left."},
        {framed("I\x01\x00\x00"s), "Truncated message: the object needs 4 bytes, 3 are left."},
        {framed(encode_request({RequestKind::Invoke, object, 0xE6, {"x"s}}) + "junk"),
         "4 unexpected bytes after the end of the message."},
        {framed("I"s + std::string(4, '\0') + "\xE6\x00\x00\x00\x01\x01\xFF\xFF\xFF\x7F"s),
         "Text of 2147483647 bytes exceeds the limit of 10000000 bytes."},
        {framed(encode_request({RequestKind::Invoke, object, 0xE6, {"\xC0\xAF"s}})),
         "Text is not valid UTF-8 or holds a NUL character."},
        {framed(encode_request({RequestKind::Invoke, object, 0x12345, {}})),
         "Unknown DISPID 0x12345."},
        {framed(encode_request({RequestKind::Invoke, object + 99, 0xC9, {}})),
         "There is no object "},
    };
    const Reply good = server.call(version);
    ASSERT_EQ(good.status, ReplyStatus::Done);
    for (const auto& c : cases) {
        server.send_bytes(c.bytes);
        const Reply reply = server.read_reply();
        EXPECT_EQ(reply.status, ReplyStatus::Refused) << c.reply;
        EXPECT_TRUE(std::get<std::string>(reply.value).starts_with(c.reply))
            << std::get<std::string>(reply.value);
        EXPECT_EQ(server.call(version), good) << c.reply;
    }
}

// After a frame whose end cannot be known the server refuses it and ends the session at once,
// without waiting for a body: a client that waits for the reply is never left hanging. A frame
// of length 0 has a known end, so its refusal keeps the session. Each case is followed by a
// valid call, on the same session when it goes on, on a new one when it ended.
TEST(ServerProcess, AFrameWithoutAKnownEndIsRefusedAndEndsTheSession) {
    const Request version{RequestKind::Invoke, 1, 0xC9, {}};
    const struct {
        const char* name;
        std::string bytes;
        bool input_ends;  // the client closes its side after the bytes
        std::vector<std::string> refusals;
        bool session_goes_on;
    } cases[] = {
        {"length 0",
         framed(""),
         false,
         {"Truncated message: the request kind needs 1 bytes, 0 are left."},
         true},
        {"just over the limit",
         "\x01\x00\x00\x04"s,
         false,
         {"Message of 67108865 bytes exceeds the limit of 67108864 bytes; the session ends."},
         false},
        {"4 GB",
         "\xFF\xFF\xFF\xFF"s + std::string(1000, 'x'),
         false,
         {"Message of 4294967295 bytes exceeds the limit of 67108864 bytes; the session ends."},
         false},
        {"truncated header", "\x0A\x00"s, true, {"Truncated message header."}, false},
        {"garbage after a good frame",
         framed(encode_request({RequestKind::Invoke, 1, 0x12345, {}})) + "GARBAGE!",
         false,
         {"Unknown DISPID 0x12345.",
          "Message of 1112686919 bytes exceeds the limit of 67108864 bytes; the session ends."},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerClient server(VANTREL_COM_SERVER, {}, kHome);
        test::ProcessDeadline deadline(server.process_id(), client::test::kPatience);
        ASSERT_EQ(create_object(server), 1u);
        const Reply good = server.call(version);
        ASSERT_EQ(good.status, ReplyStatus::Done);
        server.send_bytes(c.bytes);
        if (c.input_ends) {
            server.close_input();
        }
        for (const std::string& refusal : c.refusals) {
            EXPECT_EQ(server.read_reply(), (Reply{ReplyStatus::Refused, refusal}));
        }
        if (c.session_goes_on) {
            EXPECT_EQ(server.call(version), good);
            continue;
        }
        EXPECT_THROW(server.read_reply(), std::runtime_error) << "the output ends";
        EXPECT_EQ(server.wait(), 0);
        EXPECT_FALSE(deadline.expired());
        ServerClient next(VANTREL_COM_SERVER, {}, kHome);
        test::ProcessDeadline next_deadline(next.process_id(), client::test::kPatience);
        ASSERT_EQ(create_object(next), 1u);
        EXPECT_EQ(next.call(version), good);
    }
}

// SD input that has no end (a device, a pipe, a line longer than a record can be) fails the call
// that meets it with its reason, and the server answers the next call.
TEST(ServerProcess, SdInputWithoutEndFailsItsCallAndTheServerGoesOn) {
    client::test::TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string endless_line = folder / "endless.sdf";
    std::ofstream(endless_line).close();
    std::filesystem::resize_file(endless_line, 10'000'002);  // NULs without a line end
    const struct {
        std::string file;
        std::string open_failure;  // empty: opens, and the record read fails
        std::string read_failure;
    } cases[] = {
        {"/dev/zero", "Cannot open \"/dev/zero\": it is not a regular file.", ""},
        {fifo, "Cannot open \"" + fifo + "\": it is not a regular file.", ""},
        {endless_line, "", "line 1 is longer than 10000000 characters."},
    };
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    test::ProcessDeadline deadline(server.process_id(), std::chrono::seconds(120));
    const std::uint32_t object = create_object(server);
    const auto fails_with = [&](const Reply& reply, const std::string& reason) {
        EXPECT_EQ(reply.status, ReplyStatus::MethodFailed);
        const std::string told = std::get<std::string>(reply.value);
        EXPECT_TRUE(told.ends_with(reason)) << told;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Reply opened = server.call({RequestKind::Invoke, object, 0x306, {c.file}});
        if (!c.open_failure.empty()) {
            fails_with(opened, c.open_failure);
            continue;
        }
        ASSERT_EQ(opened.status, ReplyStatus::Done);
        fails_with(server.call({RequestKind::Invoke, object, 0x309, {}}), c.read_failure);
        EXPECT_EQ(server.call({RequestKind::Invoke, object, 0x309, {}}),
                  (Reply{ReplyStatus::Done, false}))
            << "the end of the file";
    }
    EXPECT_EQ(server.call({RequestKind::Invoke, object, 0xE6, {kPeptide}}),
              (Reply{ReplyStatus::Done, monoisotopic_mass_from_binding(kPeptide)}));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    EXPECT_FALSE(deadline.expired());
}

// The methods that read a whole file take regular files alone, with the message of SDOpenFile:
// a device, a FIFO or the server's own standard input (the protocol's requests) fails the call,
// a link counts as what it leads to, and the next request is answered.
TEST(ServerProcess, FileImportsRefuseWhatIsNoRegularFileAndTheServerGoesOn) {
    constexpr std::int32_t kReadMolfileAsHvk = 0x385, kReadPdbFileAsHvk = 0x386;
    client::test::TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = folder / "link.mol";
    std::filesystem::create_symlink(fifo, link);
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    test::ProcessDeadline deadline(server.process_id(), std::chrono::seconds(60));
    const std::uint32_t object = create_object(server);
    for (const std::int32_t method : {kReadMolfileAsHvk, kReadPdbFileAsHvk}) {
        for (const std::string& file : {"/dev/stdin"s, "/dev/zero"s, fifo, link}) {
            SCOPED_TRACE(file);
            EXPECT_EQ(server.call({RequestKind::Invoke, object, method, {file}}),
                      (Reply{ReplyStatus::MethodFailed,
                             "Cannot open \"" + file + "\": it is not a regular file."}));
        }
    }
    EXPECT_EQ(server.call({RequestKind::Invoke, object, 0xE6, {kPeptide}}),
              (Reply{ReplyStatus::Done, monoisotopic_mass_from_binding(kPeptide)}));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    EXPECT_FALSE(deadline.expired());
}

// A molfile whose name line holds a Windows-1252 byte reads as the SD reader reads the same
// record: the byte is the same character both ways.
TEST(ServerProcess, MolfileImportReadsWindows1252AsTheSdReaderDoes) {
    constexpr std::int32_t kAsMolfile = 0xD7, kAsHvk = 0xD2, kReadMolfileAsHvk = 0x385,
                           kSdOpenFile = 0x306, kSdGetMol = 0x307, kSdNextRecord = 0x309;
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    const Reply made = server.call({RequestKind::Invoke, object, kAsMolfile, {"H-AGC-OH"s}});
    ASSERT_EQ(made.status, ReplyStatus::Done);
    std::string molfile = std::get<std::string>(made.value);
    molfile = "M\xFCller \x80" + molfile.substr(molfile.find('\n'));
    client::test::TempFolder folder;
    const std::string mol = folder / "latin1.mol";
    const std::string sdf = folder / "latin1.sdf";
    std::ofstream(mol, std::ios::binary) << molfile;
    std::ofstream(sdf, std::ios::binary) << molfile << "$$$$\n";

    const Reply imported = server.call({RequestKind::Invoke, object, kReadMolfileAsHvk, {mol}});
    ASSERT_EQ(imported.status, ReplyStatus::Done) << std::get<std::string>(imported.value);
    ASSERT_EQ(server.call({RequestKind::Invoke, object, kSdOpenFile, {sdf}}).status,
              ReplyStatus::Done);
    ASSERT_EQ(server.call({RequestKind::Invoke, object, kSdNextRecord, {}}).value, Value{true});
    const Reply read = server.call({RequestKind::Invoke, object, kSdGetMol, {true}});
    ASSERT_EQ(read.status, ReplyStatus::Done);
    EXPECT_EQ(imported.value, read.value);
    const Value as_read = server.call({RequestKind::Invoke, object, kSdGetMol, {false}}).value;
    EXPECT_TRUE(std::get<std::string>(as_read).starts_with("M\u00FCller \u20AC\r\n"));
    const std::string hvk = std::get<std::string>(imported.value);
    EXPECT_EQ(server.call({RequestKind::Invoke, object, kAsHvk, {hvk}}).value, imported.value)
        << "the HVK reads back as the same protein";

    // A molfile the reader refuses is placed in the file, by its name and line.
    std::string bad = molfile;
    std::size_t fifth_line = 0;
    for (int line = 0; line < 4; ++line) {
        fifth_line = bad.find('\n', fifth_line) + 1;
    }
    bad.replace(fifth_line + 31, 2, "Qq");
    std::ofstream(mol, std::ios::binary) << bad;
    const Reply refused = server.call({RequestKind::Invoke, object, kReadMolfileAsHvk, {mol}});
    EXPECT_EQ(refused.status, ReplyStatus::MethodFailed);
    const std::string told = std::get<std::string>(refused.value);
    EXPECT_NE(told.find("Reading from '" + mol + "', line 5: Invalid atom ("), std::string::npos)
        << told;
}

// Requests may arrive many in one piece (a loading sheet's calls in one stream) or a byte at a
// time; each is answered in order, and a reply never waits for a request still arriving.
TEST(ServerProcess, RequestsInOnePieceOrByteByByteAreAnsweredInOrder) {
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    test::ProcessDeadline deadline(server.process_id(), std::chrono::seconds(60));
    const std::uint32_t object = create_object(server);
    const std::vector<std::string> peptides = {"H-AG-OH", "H-AZ(-OH", "H-CYIQNCPLG-NH2", "H-W-OH"};
    std::vector<Reply> single;
    for (const std::string& peptide : peptides) {
        single.push_back(server.call({RequestKind::Invoke, object, 0xD1, {peptide}}));
    }
    ASSERT_EQ(single[1].status, ReplyStatus::MethodFailed);

    std::string stream;
    for (int round = 0; round < 50; ++round) {
        for (const std::string& peptide : peptides) {
            stream += framed(encode_request({RequestKind::Invoke, object, 0xD1, {peptide}}));
        }
    }
    server.send_bytes(stream);
    for (int round = 0; round < 50; ++round) {
        for (std::size_t i = 0; i < peptides.size(); ++i) {
            ASSERT_EQ(server.read_reply(), single[i]) << "round " << round << ", " << peptides[i];
        }
    }

    const std::string one =
        framed(encode_request({RequestKind::Invoke, object, 0xD1, {peptides[2]}}));
    for (const char byte : one) {
        server.send_bytes(std::string(1, byte));
    }
    EXPECT_EQ(server.read_reply(), single[2]);

    // A whole request and the start of the next: the first is answered before the rest comes.
    const std::string next =
        framed(encode_request({RequestKind::Invoke, object, 0xD1, {peptides[3]}}));
    server.send_bytes(one + next.substr(0, 2));
    EXPECT_EQ(server.read_reply(), single[2]);
    server.send_bytes(next.substr(2));
    EXPECT_EQ(server.read_reply(), single[3]);
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    EXPECT_FALSE(deadline.expired());
}

// Two objects of one server share the core library: a failure in one is the latest error that
// the other raises (shown: one line, no error class), and a Reset by either empties it.
TEST(ServerProcess, ObjectsShareTheLatestErrorAndAReset) {
    constexpr std::int32_t kFormula = 0xD1, kReset = 0x193, kRaiseLatestError = 0x195;
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t first = create_object(server);
    const std::uint32_t second = create_object(server);
    const Reply failed = server.call({RequestKind::Invoke, first, kFormula, {"H-AZ(-OH"s}});
    ASSERT_EQ(failed.status, ReplyStatus::MethodFailed);
    const std::string raw = std::get<std::string>(failed.value);
    ASSERT_TRUE(raw.starts_with("class ")) << raw;

    const Reply raised = server.call({RequestKind::Invoke, second, kRaiseLatestError, {}});
    EXPECT_EQ(raised.status, ReplyStatus::MethodFailed);
    const std::string shown = std::get<std::string>(raised.value);
    EXPECT_EQ(shown.find("class "), std::string::npos) << shown;
    EXPECT_EQ(shown.find_first_of("\r\n"), std::string::npos) << shown;
    EXPECT_EQ(shown, shown_error_text(raw));
    EXPECT_EQ(server.call({RequestKind::Invoke, first, kRaiseLatestError, {}}), raised);

    EXPECT_EQ(server.call({RequestKind::Invoke, second, kReset, {}}).status, ReplyStatus::Done);
    for (const std::uint32_t object : {first, second}) {
        EXPECT_EQ(server.call({RequestKind::Invoke, object, kRaiseLatestError, {}}).status,
                  ReplyStatus::Done)
            << "a reset by one object is seen by " << object;
    }
    EXPECT_EQ(server.call({RequestKind::Invoke, first, kFormula, {"H-AG-OH"s}}).value,
              Value{"C5 H10 N2 O3"s})
        << "the library works after the reset";
}

// Without a loadable core library every call fails with the binding's text, and the server
// stays up to try again at the next call.
TEST(ServerProcess, MissingCoreLibraryFailsEachCallAndTheServerStays) {
    ServerClient server(
        VANTREL_COM_SERVER, {},
        {"VANTREL_FOR_SPREADSHEETS_5_HOME=/nonexistent", "VANTREL_DESKTOP_5_HOME=/nonexistent"});
    const std::uint32_t object = create_object(server);
    const Reply expected{ReplyStatus::MethodFailed,
                         "Unable to load library \"/nonexistent/lib/libvantrel_desktop.so.5\". The "
                         "folder \"/nonexistent/\" that the environment variable "
                         "VANTREL_DESKTOP_5_HOME names does not exist."s};
    EXPECT_EQ(server.call({RequestKind::Invoke, object, 0xE6, {kPeptide}}), expected);
    EXPECT_EQ(server.call({RequestKind::Invoke, object, 0xE6, {kPeptide}}), expected);
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// An SD export that ends without SDCloseFile, however the session ends, leaves the user's
// complete file as it was; only a signal that cannot be caught may leave the temporary file,
// and no leftover blocks the next export.
TEST(ServerProcess, SdExportCutShortLeavesTheOldFileAsItWas) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sd_export_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "complete.sdf").string();
    const std::string complete = "a complete SD file\r\n$$$$\r\n";
    const auto files_in_folder = [&] {
        return std::distance(std::filesystem::directory_iterator(folder),
                             std::filesystem::directory_iterator());
    };
    const struct {
        const char* ending;
        int signal_number;  // 0: the client closes the pipe
    } cases[] = {{"pipe closed", 0}, {"SIGTERM", SIGTERM}, {"SIGKILL", SIGKILL}};
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << complete;
        ServerClient server(VANTREL_COM_SERVER, {}, kHome);
        const std::uint32_t object = create_object(server);
        ASSERT_EQ(server.call({RequestKind::Invoke, object, 0x301, {file, false}}).status,
                  ReplyStatus::Done);
        ASSERT_EQ(server.call({RequestKind::Invoke, object, 0x303, {kPeptide}}).status,
                  ReplyStatus::Done);
        if (c.signal_number == 0) {
            server.close_input();
            EXPECT_EQ(server.wait(), 0);
        } else {
            kill(server.process_id(), c.signal_number);
            EXPECT_EQ(server.wait(), -1) << c.ending;
        }
        EXPECT_EQ(file_bytes(file), complete) << c.ending;
        if (c.signal_number != SIGKILL) {
            EXPECT_EQ(files_in_folder(), 1) << c.ending;
        }
    }
    // After the leftover of the killed server, an export still goes through.
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    for (const Request& request : {Request{RequestKind::Invoke, object, 0x301, {file, false}},
                                   Request{RequestKind::Invoke, object, 0x303, {kPeptide}},
                                   Request{RequestKind::Invoke, object, 0x302, {}}}) {
        EXPECT_EQ(server.call(request).status, ReplyStatus::Done) << request.dispid;
    }
    EXPECT_TRUE(file_bytes(file).ends_with("M  END\r\n$$$$\r\n"));
    std::filesystem::remove_all(folder);
}

// A method's DISPID and its arguments.
struct Call {
    std::int32_t dispid;
    std::vector<Value> arguments;
};

// What a new server answers to the calls of one object, one line each: the failure's text, or
// "done".
std::string answers_to(const std::vector<Call>& calls) {
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    std::string answers;
    for (const Call& call : calls) {
        const Reply reply =
            server.call(Request{RequestKind::Invoke, object, call.dispid, call.arguments});
        answers += (reply.status == ReplyStatus::MethodFailed ? std::get<std::string>(reply.value)
                                                              : "done") +
                   "\n";
    }
    server.close_input();
    server.wait();
    return answers;
}

// A file its user made read-only stays as it is, whichever method would write it, and a call
// without a file name says that none was given; the server answers the next call.
TEST(ServerProcess, WritersLeaveAReadOnlyFileOfTheirUserAndNeedAName) {
    constexpr std::int32_t kSaveAsMolfile = 0x191, kSaveRenderInfo = 0x192, kSdCreateFile = 0x301;
    client::test::TempFolder folder;
    const std::string file = folder / "kept.mol";
    std::ofstream(file, std::ios::binary) << "the user's molecule";
    for (const std::string& path : {folder.path(), file}) {
        test::give_to_ordinary_user(path);
    }
    chmod(file.c_str(), 0444);
    const std::string said = test::as_ordinary_user([&] {
        return answers_to({{kSaveAsMolfile, {kPeptide, file, 1}},
                           {kSaveRenderInfo, {"info"s, kPeptide, file, 20, false, ""s, false}},
                           {kSdCreateFile, {file, false}},
                           {kSaveAsMolfile, {kPeptide, ""s, 1}},
                           {0xE6, {kPeptide}}});
    });
    const std::string refusal =
        "Cannot write the file \"" + file + "\": it is read-only, and is left as it is.\n";
    EXPECT_EQ(said,
              refusal + refusal + refusal + "Cannot write a file: no file name was given.\ndone\n");
    EXPECT_EQ(file_bytes(file), "the user's molecule");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// While another program holds a lock on a teammate's file (b's "team.mol", 0664, of the team's
// group, in a folder the team shares), member a's save over it waits a little and is then
// refused, naming the file and the lock; the file stays as it was and the server answers the
// next call. (A save that waited for the lock would wait until the holder below lets go.)
TEST(ServerProcess, ASaveOverAFileAnotherProgramHoldsLockedIsRefusedAndTheServerGoesOn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "two members of a group need root";
    }
    constexpr std::int32_t kSaveAsMolfile = 0x191;
    client::test::TempFolder folder;
    chmod(folder.path().c_str(), 0755);
    const std::string shared = folder / "G";
    const std::string file = shared + "/team.mol";
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, test::kTeam), 0);
    ASSERT_EQ(chmod(shared.c_str(), 02775), 0);
    ASSERT_EQ(test::as_member_b([&] {
                  std::ofstream(file, std::ios::binary) << "b's molecule";
                  return "";
              }),
              "");
    const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    std::mutex mutex;
    std::condition_variable done_saving;
    bool saved = false;
    std::thread holder([&] {
        std::unique_lock lock(mutex);
        done_saving.wait_for(lock, test::kPatience, [&] { return saved; });
        flock(held, LOCK_UN);
    });

    const std::string said = test::as_member_a([&] {
        return answers_to({{kSaveAsMolfile, {kPeptide, file, 1}}, {0xE6, {kPeptide}}});
    });
    {
        std::lock_guard lock(mutex);
        saved = true;
    }
    done_saving.notify_one();
    holder.join();
    close(held);
    EXPECT_EQ(said, "Cannot write the file \"" + file +
                        "\": another program holds it locked, and is left as it is.\ndone\n");
    EXPECT_EQ(file_bytes(file), "b's molecule");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared),
                            std::filesystem::directory_iterator()),
              1);
}

// The server's own methods tell a failure as a user is shown it: on one line, without the
// classes of the errors, also where a reader names the class of what failed beneath it (in
// the error of the call, the preview file's line and the record's error text). The cell
// functions keep their forms: a text cell the library's text unchanged, a number cell the
// text without its leading "class ".
TEST(ServerProcess, ServerMethodsTellFailuresWithoutErrorClasses) {
    constexpr std::int32_t kMwMono = 0xE6, kFormula = 0xD1, kSaveRenderInfo = 0x192,
                           kRaiseLatestError = 0x195, kSdOpenFile = 0x306, kSdGetMol = 0x307,
                           kSdNextRecord = 0x309, kReadMolfileAsHvk = 0x385;
    client::test::TempFolder folder;
    const std::string empty = folder / "empty.mol";
    std::ofstream{empty};
    const std::string unknown_name = "H-A[Foo]G-OH";
    const std::string reason =
        "[near character 5] The name 'Foo' cannot be mapped to a residue (residue A2).";
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const std::uint32_t object = create_object(server);
    const auto call = [&](std::int32_t dispid, std::vector<Value> arguments) {
        return server.call({RequestKind::Invoke, object, dispid, std::move(arguments)});
    };

    EXPECT_EQ(call(kReadMolfileAsHvk, {empty}),
              (Reply{ReplyStatus::MethodFailed, "Empty input."s}));
    EXPECT_EQ(call(kFormula, {unknown_name}).value,
              Value{"class quorvane::HvkReaderError: [near character 5] class "
                    "quorvane::ModificationTranslatorError: The name 'Foo' cannot be mapped to a "
                    "residue (residue A2)."s});
    EXPECT_EQ(call(kRaiseLatestError, {}), (Reply{ReplyStatus::MethodFailed, reason}));
    EXPECT_EQ(call(kMwMono, {unknown_name}).value,
              Value{"quorvane::HvkReaderError: [near character 5] class "
                    "quorvane::ModificationTranslatorError: The name 'Foo' cannot be mapped to a "
                    "residue (residue A2)."s});

    const std::string preview = folder / "preview.txt";
    EXPECT_EQ(call(kSaveRenderInfo, {"info"s, unknown_name, preview, 20, false, ""s, false}).status,
              ReplyStatus::Done);
    EXPECT_EQ(file_bytes(preview), reason + "\r\n\r\n\r\n\r\n\r\n");

    const Reply made = call(0xD7, {"H-AGC-OH"s});
    ASSERT_EQ(made.status, ReplyStatus::Done);
    // A record whose first atom is of no element.
    std::string record = std::get<std::string>(made.value);
    std::size_t fifth_line = 0;
    for (int line = 0; line < 4; ++line) {
        fifth_line = record.find('\n', fifth_line) + 1;
    }
    record.replace(fifth_line + 31, 2, "Qq");
    const std::string sdf = folder / "records.sdf";
    std::ofstream(sdf, std::ios::binary) << record << "$$$$\n";
    ASSERT_EQ(call(kSdOpenFile, {sdf}).status, ReplyStatus::Done);
    ASSERT_EQ(call(kSdNextRecord, {}).value, Value{true});
    ASSERT_EQ(call(kSdGetMol, {true}).status, ReplyStatus::Done);
    const Reply error_text = server.call({RequestKind::Output, object, 1});
    EXPECT_EQ(error_text.value,
              Value{"Reading from 'std::istream', line 5: Invalid atom (Invalid atom symbol "
                    "'Qq'.)."s});
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

TEST(ServerProcess, MessageCutShortByTheEndOfInputIsRefusedBeforeTheServerEnds) {
    const struct {
        std::string bytes;
        const char* reply;
    } cases[] = {
        {"\x0A\x00"s, "Truncated message header."},
        {"\x64\x00\x00\x00I\x01\x00"s, "Truncated message: 3 of 100 bytes arrived."},
    };
    for (const auto& c : cases) {
        ServerClient server(VANTREL_COM_SERVER, {}, kHome);
        server.send_bytes(c.bytes);
        server.close_input();
        EXPECT_EQ(server.read_reply(), (Reply{ReplyStatus::Refused, std::string(c.reply)}));
        EXPECT_EQ(server.wait(), 0);
    }
}

// The command line: exit status, standard output and standard error of one run.
struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

CommandRun run_command_line(const std::vector<std::string>& arguments,
                            std::vector<std::string> environment = kHome) {
    client::test::TempFolder folder;
    std::string command;
    for (const std::string& argument : arguments) {
        std::string quoted = "'";
        for (const char c : argument) {
            quoted += c == '\'' ? "'\\''"s : std::string(1, c);
        }
        command += " " + quoted + "'";
    }
    std::string variables;
    for (const std::string& entry : environment) {
        variables += " '" + entry + "'";
    }
    // Killed when it hangs, so that the test fails rather than waits.
    const std::string line = "timeout -s KILL 120 env" + variables + " '" + VANTREL_COM_SERVER +
                             "'" + command + " >" + folder / "out" + " 2>" + folder / "err";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, client::test::file_text(folder / "out"),
            client::test::file_text(folder / "err")};
}

TEST(ServerCommandLine, PrintsOneResultAndAppliesDefaults) {
    const CommandRun defaulted = run_command_line({"VANTREL_SEQ_RENDER_INFO", "H-AG-OH"});
    const CommandRun explicit_default =
        run_command_line({"vantrel_seq_render_info", "H-AG-OH", "20"});
    EXPECT_EQ(defaulted.status, 0) << defaulted.err;
    EXPECT_NE(defaulted.out, "\n");
    EXPECT_EQ(defaulted.out, explicit_default.out);
    EXPECT_NE(run_command_line({"VANTREL_SEQ_RENDER_INFO", "H-AG-OH", "1"}).out, defaulted.out);

    const CommandRun mass = run_command_line({"VANTREL_MW_MONO", kPeptide});
    EXPECT_EQ(mass.status, 0);
    EXPECT_EQ(std::stod(mass.out), monoisotopic_mass_from_binding(kPeptide));
}

// On the command line too a FIFO fails the call at once, with the message of SDOpenFile.
TEST(ServerCommandLine, FileImportsRefuseAFifo) {
    client::test::TempFolder folder;
    const std::string fifo = folder / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const char* method : {"ReadMolfileAsHvk", "ReadPDBfileAsHvk"}) {
        const CommandRun failed = run_command_line({method, fifo});
        EXPECT_EQ(failed.status, 1) << method;
        EXPECT_EQ(failed.err, "Cannot open \"" + fifo + "\": it is not a regular file.\n")
            << method;
    }
}

// What a cell shows for input a chemist may type by mistake: the system's own words, naming
// what was typed as it was typed, and no text of the standard library.
TEST(ServerCommandLine, MessagesForMistypedInputNameWhatWasTyped) {
    const struct {
        std::vector<std::string> call;
        std::string message;
    } cases[] = {
        {{"VANTREL_TANIMOTO_SCORE", "garbage", "0101"},
         "quorvane::FingerprintError: Invalid fingerprint character 'g' at position 1 of the "
         "first fingerprint: a fingerprint holds only the characters '0' and '1'."},
        {{"VANTREL_TANIMOTO_SCORE", "01", "1\u00C41"},
         "quorvane::FingerprintError: Invalid fingerprint character '\u00C4' at position 2 of "
         "the second fingerprint: a fingerprint holds only the characters '0' and '1'."},
        {{"VANTREL_MW_MONO", "42"},
         "quorvane::ProteinParseError: Input '42' is too short for a protein in HVK, GPMAW, "
         "UniProt, FASTA, or MDL molfile format."},
        {{"VANTREL_MW_MONO", ""}, "quorvane::ProteinParseError: Empty input."},
        {{"VANTREL_FULL_SEQUENCE_MW", "H-\u00C4-OH"},
         "quorvane::HvkReaderError: [near character 4] class quorvane::ResidueTableError: "
         "Unknown residue symbol '\u00C4'."},
        {{"VANTREL_MW_AVG", ">x\n\u00C4\n"},
         "quorvane::FastaReaderError: Reading from 'std::istream', line 2, class "
         "quorvane::ResidueTableError: Unknown residue symbol '\u00C4'."},
        {{"VANTREL_FORMULA_MASS_MONO", "C2H\u00C4"},
         "quorvane::FormulaError: Invalid character '\u00C4'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call.front() + " " + c.call[1]);
        const CommandRun failed = run_command_line(c.call);
        EXPECT_EQ(failed.status, 1);
        EXPECT_EQ(failed.err, c.message + "\n");
    }
}

TEST(ServerCommandLine, ReportsFailuresOnStandardError) {
    const CommandRun failed = run_command_line({"VANTREL_MW_MONO", "H-AZ(-OH"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_TRUE(failed.err.starts_with("quorvane::")) << failed.err;

    const CommandRun unknown = run_command_line({"VANTREL_NOTHING"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.starts_with("Unknown method \"VANTREL_NOTHING\".")) << unknown.err;
}

TEST(ServerCommandLine, SpreadsheetHomeWinsOverTheDesktopHome) {
    const std::vector<std::string> both = {kHome[0], "VANTREL_DESKTOP_5_HOME=/nonexistent"};
    EXPECT_EQ(run_command_line({"VANTREL_FORMULA_MASS_MONO", "H2 O1"}, both).status, 0);
    const CommandRun desktop_only = run_command_line(
        {"VANTREL_FORMULA_MASS_MONO", "H2 O1"},
        {"VANTREL_FOR_SPREADSHEETS_5_HOME=", "VANTREL_DESKTOP_5_HOME=/nonexistent"});
    EXPECT_EQ(desktop_only.status, 1);
    EXPECT_NE(desktop_only.err.find("/nonexistent/lib/libvantrel_desktop.so.5"), std::string::npos)
        << desktop_only.err;
}

// Installed, the server sits in its home's bin/ folder and is started without a home named.
TEST(ServerCommandLine, FindsTheHomeAboveItsOwnFolder) {
    namespace fs = std::filesystem;
    client::test::TempFolder home;
    fs::create_directories(home / "bin");
    fs::create_directories(home / "lib");
    fs::copy(std::string(VANTREL_CLIENT_TEST_HOME) + "/db", home / "db");
    fs::create_symlink(std::string(VANTREL_CLIENT_TEST_HOME) + "/lib/libvantrel_desktop.so.5",
                       home / "lib/libvantrel_desktop.so.5");
    fs::copy_file(VANTREL_COM_SERVER, home / "bin/VantrelComServer");
    const std::string line = "env -u VANTREL_FOR_SPREADSHEETS_5_HOME -u VANTREL_DESKTOP_5_HOME '" +
                             home / "bin/VantrelComServer" +
                             "' VANTREL_FORMULA_MASS_MONO 'H2 O1' >" + home / "out";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_NEAR(std::stod(client::test::file_text(home / "out")), 18.0105646863, 1e-6);
}

// A home whose database was edited elsewhere: "Phenylalanine amide", the default database's
// UniProt terminal name of the C-terminal amide on Phe, names the methyl ester on Phe too.
class ClashingUniprotTerminalNames {
  public:
    ClashingUniprotTerminalNames() {
        namespace fs = std::filesystem;
        fs::create_directories(home_ / "lib");
        fs::copy(std::string(VANTREL_CLIENT_TEST_HOME) + "/db", home_ / "db");
        fs::create_symlink(std::string(VANTREL_CLIENT_TEST_HOME) + "/lib/libvantrel_desktop.so.5",
                           home_ / "lib/libvantrel_desktop.so.5");
        client::test::ScopedVariable home("VANTREL_DESKTOP_5_HOME", home_.path());
        client::CoreLibrary library;
        library.CoreSqlPrepareStatement(
            0,
            "insert into uniprot_terminal_names (id, name, terminal_mod_id, residue_code, "
            "residue_mod_id, residue_transform) "
            "select 'F0000000000000000000000000000001', 'Phenylalanine amide', id, 'F', '', '' "
            "from modifications where primary_name = 'OMe' and terminal_endpoint = 'C'");
        library.CoreSqlExecDml(0);
    }
    std::vector<std::string> environment() const {
        return {"VANTREL_FOR_SPREADSHEETS_5_HOME=" + home_.path()};
    }

  private:
    client::test::TempFolder home_;
};

// What the server answers to a text does not hang on what it computed before: the text that
// reads only the methyl ester computes every time, in one server and in a new one, and the
// entry that reads the clashing name fails every time with the same words, naming both records.
TEST(ServerProcess, ATextGetsOneAnswerWhateverTheServerComputedBefore) {
    constexpr std::int32_t kFormula = 0xD1;
    const ClashingUniprotTerminalNames database;
    const std::string entry =
        "ID   TEST_HUMAN              Reviewed;           4 AA.\n"
        "FT   MOD_RES       4      4       Phenylalanine amide.\n"
        "SQ   SEQUENCE   4 AA;  1 MW;\n"
        "     MGKF\n"
        "//\n";
    ServerClient server(VANTREL_COM_SERVER, {}, database.environment());
    const std::uint32_t object = create_object(server);
    std::optional<Value> entry_failure;
    for (int call = 0; call < 3; ++call) {
        SCOPED_TRACE(call);
        const Reply failed = server.call({RequestKind::Invoke, object, kFormula, {entry}});
        EXPECT_EQ(failed.status, ReplyStatus::MethodFailed);
        const std::string text = std::get<std::string>(failed.value);
        EXPECT_NE(text.find("The name 'Phenylalanine amide' names two enabled modifications"),
                  std::string::npos)
            << text;
        if (entry_failure) {
            EXPECT_EQ(failed.value, *entry_failure);
        }
        entry_failure = failed.value;
        EXPECT_EQ(server.call({RequestKind::Invoke, object, kFormula, {"H-GF-[OMe]"s}}),
                  (Reply{ReplyStatus::Done, "C12 H16 N2 O3"s}));
    }
    server.close_input();
    EXPECT_EQ(server.wait(), 0);

    const CommandRun first =
        run_command_line({"VANTREL_FORMULA", "H-GF-[OMe]"}, database.environment());
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "C12 H16 N2 O3\n");
}

// The table as the add-in's generator reads it, checked by an independent JSON reader.
TEST(ServerCommandLine, MethodTableIsValidJson) {
    client::test::TempFolder folder;
    const std::string line =
        "'"s + VANTREL_COM_SERVER + "' --method-table | /usr/bin/python3 -c '" +
        "import json,sys; d=json.load(sys.stdin); m=d[\"methods\"]; "
        "r=[x for x in m if x[\"name\"]==\"VANTREL_SEQ_RENDER_INFO\"][0]; "
        "print(len(m), d[\"prog_id\"], r[\"dispid\"], r[\"parameters\"][1][\"default\"], "
        "r[\"function_code\"])' >" +
        folder / "out";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(client::test::file_text(folder / "out"), "61 Vantrel.SheetFunctions 216 20 1014\n");
}

}  // namespace
}  // namespace quorvane::sheetserver

namespace quorvane::sheetserver {
namespace {

// A cell renderer in the server: its image function fills the document's list, a redraw
// request raises the callbacks as events 100 ms later, and a picture is drawn to a file. Started
// with debug logging, it tells each of these steps in its log file.
TEST(ServerProcess, CellRendererRaisesRedrawEventsAndDrawsPictures) {
    client::test::TempFolder folder;
    const std::string log = folder / "cells.log";
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const Reply created = server.call({RequestKind::CreateRenderer});
    ASSERT_EQ(created.status, ReplyStatus::Done);
    const auto renderer = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
    const auto call = [&](std::int32_t dispid, std::vector<Value> arguments) {
        const Reply reply = server.call({RequestKind::Invoke, renderer, dispid, arguments});
        EXPECT_EQ(reply.status, ReplyStatus::Done) << dispid;
        return reply.value;
    };
    call(201, {std::int32_t{0}, std::int32_t{0}, std::int32_t{1}, log});  // Start
    call(207, {std::int32_t{1}});                                         // SetVBACallback
    call(213, {std::int32_t{1}});  // SetVBAInvalidateGuidsCallback
    EXPECT_EQ(call(801, {"doc"s, "pep|SEQ0"s, kPeptide}), Value{kPeptide});  // VANTREL_IMAGE
    call(210, {});                                                           // RequestUpdate
    const std::string id = std::to_string(renderer);
    EXPECT_EQ(server.read_reply(), (Reply{ReplyStatus::Event, id + " invalidate"}));
    EXPECT_EQ(server.read_reply(), (Reply{ReplyStatus::Event, id + " redraw"}));

    EXPECT_EQ(call(206, {"doc"s}), Value{"pep\r\n"s});  // GetInvalidatedGuids
    const Value file =
        call(209, {"doc"s, "pep|SEQ0"s, kPeptide, "SEQ0"s, std::int32_t{0}, std::int32_t{0}});
    EXPECT_EQ(call(206, {"doc"s}), Value{""s});
    const Reply width = server.call({RequestKind::Output, renderer, 1});
    const Reply height = server.call({RequestKind::Output, renderer, 2});
    EXPECT_GT(std::get<std::int32_t>(width.value), std::get<std::int32_t>(height.value));
    std::FILE* picture = std::fopen(std::get<std::string>(file).c_str(), "r");
    ASSERT_NE(picture, nullptr);
    char start[5] = {};
    EXPECT_EQ(std::fread(start, 1, 4, picture), 4u);
    std::fclose(picture);
    EXPECT_EQ(std::string(start), "<?xm");

    EXPECT_EQ(server.call({RequestKind::Invoke, renderer, 205, {}}).status, ReplyStatus::Refused)
        << "the copy-drag hook is not offered";
    EXPECT_EQ(server.call({RequestKind::Invoke, renderer, 801, {"doc"s}}).status,
              ReplyStatus::MethodFailed);
    server.close_input();
    EXPECT_EQ(server.wait(), 0);

    const std::string picture_file = std::get<std::string>(file);
    const std::vector<std::string> expected = {
        "VANTREL_IMAGE(): Invalidating GUID \"pep\", scope \"doc\".",
        "Posting callback request via timer.",
        "Callback timer started - ID = 1.",
        "Timer stopped.",
        "Calling Calc invalidate-Guids procedure.",
        "Returned from Calc invalidate-Guids procedure.",
        "Calling Calc redraw procedure.",
        "Returned from Calc redraw procedure.",
        "Drawing GUID \"pep|SEQ0\".",
        "GUID \"pep|SEQ0\" is redrawn - removed from invalidated list.",
        "Requesting metafile max res.",
        "  CellText(first 50 chars)=\"" + kPeptide + "\".",
        "Now producing metafile max-res in \"" + picture_file + "\".",
        "Calculating render info...",
        "UseOneLetterResidue = 1.",
        "Metafile max-res produced successfully."};
    EXPECT_EQ(client::test::logged_messages(log), expected);
}

// The server holds no descriptor of its caller but its standard streams: an office's pipe held
// open by the server keeps the office's writes to it from failing after the office closed its
// reading end, so that a write blocks once the pipe is full.
TEST(ServerProcess, KeepsNoDescriptorOfItsCaller) {
    int caller_pipe[2];
    ASSERT_EQ(::pipe(caller_pipe), 0);  // inheritable, as an office's own pipes may be
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    ASSERT_EQ(server.call({RequestKind::Create}).status, ReplyStatus::Done);
    const auto identity = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
    };
    const ino_t pipe_inode = identity("/proc/self/fd/" + std::to_string(caller_pipe[0]));
    std::vector<int> held;
    const std::string descriptors = "/proc/" + std::to_string(server.process_id()) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors)) {
        const int fd = std::stoi(entry.path().filename().string());
        if (fd > STDERR_FILENO && identity(entry.path().string()) == pipe_inode) {
            held.push_back(fd);
        }
    }
    ::close(caller_pipe[0]);
    ::close(caller_pipe[1]);
    EXPECT_TRUE(held.empty()) << "the server holds the caller's pipe as " << held.size()
                              << " descriptors";
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

// A detail below one pixel on a side is one not known: the picture is the one that the call
// without a detail draws (for a large protein the drawing, not a raster), never a failure. A
// width without its height is refused.
TEST(ServerProcess, CellPictureDetailBelowOnePixelIsOneNotKnown) {
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    const Reply created = server.call({RequestKind::CreateRenderer});
    ASSERT_EQ(created.status, ReplyStatus::Done);
    const auto renderer = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
    std::string residues;
    for (int i = 0; i < 100; ++i) {
        residues += "ACDEFGHIKLMNPQRSTVWY";
    }
    const std::vector<Value> picture = {"doc"s, "big|SEQ1"s, "H-" + residues + "-OH", "SEQ1"s};
    const auto drawn = [&](std::vector<Value> detail) {
        std::vector<Value> arguments = picture;
        arguments.insert(arguments.end(), detail.begin(), detail.end());
        const Reply reply = server.call({RequestKind::Invoke, renderer, 209, arguments});
        return reply.status == ReplyStatus::Done
                   ? client::test::file_text(std::get<std::string>(reply.value))
                   : "failed: " + std::get<std::string>(reply.value);
    };
    const std::string unknown = drawn({});
    ASSERT_EQ(unknown.find("data:image/png"), std::string::npos) << "a drawing, not a raster";
    EXPECT_NE(drawn({std::int32_t{400}, std::int32_t{40}}).find("data:image/png"),
              std::string::npos)
        << "a known detail gives the raster";
    const std::vector<Value> not_known[] = {
        {std::int32_t{0}, std::int32_t{0}},
        {std::int32_t{0}, std::int32_t{300}},
        {std::int32_t{300}, std::int32_t{-1}},
        {std::int32_t{-2147483647 - 1}, std::int32_t{-5}},
    };
    for (const auto& detail : not_known) {
        EXPECT_EQ(drawn(detail), unknown);
    }
    EXPECT_EQ(drawn({std::int32_t{300}}),
              "failed: GetCellGraphicsMaxRes: the detail takes its width and its height, not the "
              "width alone; leave both out when the detail is not known.");
    server.close_input();
    EXPECT_EQ(server.wait(), 0) << "the server lives through every call";
}

// A debug log is a regular file. Start refuses a pipe (with or without a reader), a device or a
// folder at once, and a log that became a pipe since fails the call that would write it; the
// server answers each call and draws on.
TEST(ServerProcess, CellRendererLogsOnlyIntoARegularFile) {
    constexpr std::int32_t kStart = 201, kRequestUpdate = 210, kSetCallback = 207, kImage = 801;
    client::test::TempFolder folder;
    const std::string fifo = folder / "log.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string read_fifo = folder / "read.fifo";
    ASSERT_EQ(mkfifo(read_fifo.c_str(), 0600), 0);
    const client::FileDescriptor reader(::open(read_fifo.c_str(), O_RDONLY | O_NONBLOCK));
    ASSERT_GE(reader.get(), 0);
    const std::string log = folder / "cells.log";
    ServerClient server(VANTREL_COM_SERVER, {}, kHome);
    test::ProcessDeadline deadline(server.process_id(), std::chrono::seconds(60));
    const Reply created = server.call({RequestKind::CreateRenderer});
    ASSERT_EQ(created.status, ReplyStatus::Done);
    const auto renderer = static_cast<std::uint32_t>(std::get<std::int32_t>(created.value));
    const auto call = [&](std::int32_t dispid, std::vector<Value> arguments) {
        return server.call({RequestKind::Invoke, renderer, dispid, std::move(arguments)});
    };
    const auto start = [&](const std::string& name) {
        return call(kStart, {std::int32_t{0}, std::int32_t{0}, std::int32_t{1}, name});
    };
    for (const std::string& name : {fifo, read_fifo, "/dev/null"s}) {
        EXPECT_EQ(start(name), (Reply{ReplyStatus::MethodFailed,
                                      "Cannot open \"" + name + "\": it is not a regular file."}));
    }
    EXPECT_EQ(start(folder.path()).status, ReplyStatus::MethodFailed);
    EXPECT_EQ(call(kImage, {"doc"s, "pep|SEQ0"s, kPeptide}).value, Value{kPeptide})
        << "a refused Start leaves logging off";

    ASSERT_EQ(start(log).status, ReplyStatus::Done);
    EXPECT_TRUE(std::filesystem::is_regular_file(log)) << "made by Start";
    std::filesystem::remove(log);
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    EXPECT_EQ(call(kImage, {"doc"s, "pep|SEQ0"s, kPeptide}),
              (Reply{ReplyStatus::MethodFailed, "Cannot write the debug log. Cannot open \"" + log +
                                                    "\": it is not a regular file."}));
    ASSERT_EQ(call(kSetCallback, {std::int32_t{1}}).status, ReplyStatus::Done);
    ASSERT_EQ(call(kRequestUpdate, {}).status, ReplyStatus::Done);
    EXPECT_EQ(server.read_reply(),
              (Reply{ReplyStatus::Event, std::to_string(renderer) + " redraw"}));
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
    EXPECT_FALSE(deadline.expired());
}

}  // namespace
}  // namespace quorvane::sheetserver

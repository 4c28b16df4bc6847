// The simulated board: RIPLA_BOARD checking and what the hardware queries
// answer in each generation.
#include <string>

#include "rast_fixture.h"

namespace rast_test {
namespace {

// Pairs a RIPLA_BOARD value with the result rast_check_environment must give for it: 1 when the
// value is accepted, 0 when it is rejected.
struct BoardCase {
    const char* text;
    int valid;
};

// Read together, the cases fix the grammar: comma-separated lowercase key=value pairs with no
// empty entries or trailing comma; units must be a whole number of at least 0 and below 9; type
// and name take any value, even negative or empty; refuse lists resolution codes joined by +, each
// with an optional :buffer count (3 is accepted, 4 is not, and 11 is not a resolution code); fail
// takes query and state joined by +; texmem rejects 0, 12 and values past 32 bits.
TEST(RastBoard, EnvironmentCheckAcceptsGoodSettingsAndNamesBadOnes) {
    const BoardCase cases[] = {
        {"", 1},
        {"units=1", 1},
        {"units=0,type=1,name=Combo Board", 1},
        {"type=7", 1},
        {"type=-1", 1},
        {"name=", 1},
        {"refuse=12", 1},
        {"refuse=12:3+8+7:2", 1},
        {"fail=query", 1},
        {"fail=state+query", 1},
        {"texmem=65536", 1},
        {"units=9", 0},
        {"units=-1", 0},
        {"units=two", 0},
        {"units=2x", 0},
        {"units=", 0},
        {"color=red", 0},
        {"units", 0},
        {"units=2,", 0},
        {"units=2,,type=1", 0},
        {"refuse=11", 0},
        {"refuse=12:4", 0},
        {"refuse=12+", 0},
        {"refuse=", 0},
        {"fail=open", 0},
        {"texmem=0", 0},
        {"texmem=12", 0},
        {"texmem=4294967296", 0},
        {"UNITS=2", 0},
    };
    for (const BoardCase& c : cases) {
        // The last argument 1 overwrites the previous case's value, so each case is checked on its
        // own.
        setenv("RIPLA_BOARD", c.text, 1);
        // Stderr is captured around the check so that success can be required to print nothing and
        // failure to print exactly one message.
        testing::internal::CaptureStderr();
        int result = rast_check_environment();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(err, "") << c.text;
        } else {
            // One line that names the variable.
            EXPECT_EQ(err.find("RIPLA_BOARD"), 0u) << err;
            // The only newline must be the final character, so the message is a single line.
            EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        }
    }
    // With the variable absent the check accepts, the same as for an empty value.
    unsetenv("RIPLA_BOARD");
    EXPECT_EQ(rast_check_environment(), 1);
}

#if RIPLA_GEN == 2

// Generation 2 describes the board through rastQueryHardware; the cases show the unit count in
// config word 1 for type 1 and in word 2 for types 0 and 3, and an empty setting means type 3 with
// 2 units.
TEST(RastBoard, HardwareDescriptionFollowsTheBoardType) {
    struct Case {
        const char* board;
        int32_t type, units_word, units;
    };
    // The unit count sits at the word the application reads for the type.
    const Case cases[] = {
        {"", 3, 2, 2},
        {"type=0,units=1", 0, 2, 1},
        {"type=3,units=4", 3, 2, 4},
        {"type=1,units=1", 1, 1, 1},
        {"type=1", 1, 1, 2},
    };
    for (const Case& c : cases) {
        start_library(c.board);
        RastHwConfig hw;
        // Filling the struct with 0x55 bytes makes any field the query leaves unwritten fail its
        // check, where a zeroed struct could pass by luck.
        std::memset(&hw, 0x55, sizeof hw);
        ASSERT_NE(rastQueryHardware(&hw), 0) << c.board;
        EXPECT_EQ(hw.num_boards, 1);
        EXPECT_EQ(hw.boards[0].type, c.type);
        EXPECT_EQ(hw.boards[0].config[c.units_word], c.units) << c.board;
        EXPECT_GT(hw.boards[0].config[0], 0) << "frame-buffer memory";
        rastShutdown();
    }
    // A type outside the cases above is reported back unchanged.
    start_library("type=9");
    RastHwConfig hw;
    ASSERT_NE(rastQueryHardware(&hw), 0);
    EXPECT_EQ(hw.boards[0].type, 9);
    rastShutdown();
}

// The query answers 0 both when fail=query is set and when the library is not started.
TEST(RastBoard, FailedQueryAnswersZero) {
    start_library("fail=query");
    RastHwConfig hw;
    EXPECT_EQ(rastQueryHardware(&hw), 0);
    rastShutdown();
    EXPECT_EQ(rastQueryHardware(&hw), 0) << "not started";
}

#else

// Generation 3 answers through rastGet with a byte count and a destination; it returns the 4 bytes
// written, or 0 for an unknown query, a count below 4, or a null destination.
TEST(RastBoard, QueriesAnswerUnitsStateSizeAndName) {
    start_library("units=1,name=Combo Board");
    int32_t answer = -1;
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &answer), 4);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(rastGet(RAST_QUERY_STATE_SIZE, 4, &answer), 4);
    EXPECT_GT(answer, 0);
    EXPECT_STREQ(rastGetString(RAST_STRING_HARDWARE), "Combo Board");
    EXPECT_STREQ(rastGetString(0xA0), "");
    EXPECT_EQ(rastGet(0x99, 4, &answer), 0) << "unknown query";
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 2, &answer), 0) << "no room";
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, nullptr), 0);
    rastShutdown();

    // A default start reports 2 units and a name that is neither empty nor the one set before, so
    // no setting carries over between starts.
    start_library();
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &answer), 4);
    EXPECT_EQ(answer, 2);
    EXPECT_STRNE(rastGetString(RAST_STRING_HARDWARE), "");
    EXPECT_STRNE(rastGetString(RAST_STRING_HARDWARE), "Combo Board");
    rastShutdown();
}

// Each fail word silences only its own query; the other query still returns its 4 bytes.
TEST(RastBoard, FailuresSilenceTheirQuery) {
    int32_t answer = 0;
    start_library("fail=query");
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &answer), 0);
    EXPECT_EQ(rastGet(RAST_QUERY_STATE_SIZE, 4, &answer), 4);
    rastShutdown();
    start_library("fail=state");
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &answer), 4);
    EXPECT_EQ(rastGet(RAST_QUERY_STATE_SIZE, 4, &answer), 0);
    rastShutdown();
    EXPECT_EQ(rastGet(RAST_QUERY_TEXTURE_UNITS, 4, &answer), 0) << "not started";
}

#endif

}  // namespace
}  // namespace rast_test

/*
 * Feeds literal transport codes, HTTP statuses and bodies to the functions that interpret the
 * board's replies, so no network is involved. The two reply tests are tables run row by row, with
 * a trace naming the row that failed. The last test covers the stored queue text, including its
 * size limit.
 */
#include <gtest/gtest.h>

#include "engine/io/json.h"
#include "game/online/board_protocol.h"

using grivvy::board::parse_queue;
using grivvy::board::report_outcome;
using grivvy::board::ReportOutcome;
using grivvy::board::session_reply;

TEST(BoardProtocolTest, ASessionReplyCountsOnlyAsExactly200WithOkTrue) {
    struct Case {
        int transport, status;
        const char* body;
        bool good;
    };
    // Only a JSON object whose ok is the boolean true passes, so the string "true", the number 1
    // and an array round a good object all fail. Transport 2 spoils an otherwise perfect reply.
    const Case cases[] = {
        {0, 200, R"({"ok":true,"session_id":"s1"})", true},
        {0, 201, R"({"ok":true})", false},
        {0, 204, "", false},
        {0, 200, R"({"session_id":"s1"})", false},
        {0, 200, R"({"ok":"true"})", false},
        {0, 200, R"({"ok":1})", false},
        {0, 200, R"([{"ok":true}])", false},
        {0, 200, "<html>captive portal</html>", false},
        {2, 200, R"({"ok":true})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(session_reply(c.transport, c.status, c.body).has_value(), c.good);
    }
}

TEST(BoardProtocolTest, AReportIsDeliveredRefusedForGoodOrWorthAnotherTry) {
    struct Case {
        int transport, status;
        const char* body;
        ReportOutcome outcome;
    };
    // A 201 counts as delivered without any ok field. Of the 4xx rows, 408 and 429 stay retryable
    // while 400 and 413 are final. A 200 with an empty or HTML body is also retried, since it
    // proves neither delivery nor refusal.
    const Case cases[] = {
        {0, 200, R"({"ok":true,"id":7})", ReportOutcome::Delivered},
        {0, 201, R"({"id":7})", ReportOutcome::Delivered},
        {0, 200, R"({"ok":false})", ReportOutcome::Rejected},
        {0, 400, R"({"error":"too long"})", ReportOutcome::Rejected},
        {0, 413, "", ReportOutcome::Rejected},
        {0, 408, "", ReportOutcome::Temporary},
        {0, 429, "", ReportOutcome::Temporary},
        {0, 503, "", ReportOutcome::Temporary},
        {0, 200, "", ReportOutcome::Temporary},
        {0, 200, "<html></html>", ReportOutcome::Temporary},
        {0, 302, "", ReportOutcome::Temporary},
        {2, 0, "", ReportOutcome::Temporary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(report_outcome(c.transport, c.status, c.body), c.outcome);
    }
}

TEST(BoardProtocolTest, TheQueueFileIsAListOrNothing) {
    auto queue = parse_queue(R"([{"kind":"bug","text":"a"},3])");
    ASSERT_TRUE(queue);
    // The bare 3 is counted too: entries are not checked for shape here.
    EXPECT_EQ(queue->size(), 2u);
    for (const char* bad : {"", "{}", "\"x\"", "[1,", "null"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_queue(bad));
    }
    // Leading spaces are legal JSON, so these 5,242,880 blanks before a valid list leave size as
    // the only ground for refusal.
    EXPECT_FALSE(parse_queue(std::string(5u << 20, ' ') + "[]")) << "too large to read";
}

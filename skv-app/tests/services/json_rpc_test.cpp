/*
 * Feeds single JSON-RPC lines to the MCP request handler, backed by a fake host and a fake guide,
 * and compares the answers as exact compact text. It also checks the helpers that look at a line
 * or an answer apart from the handler: those that find or refuse an id, spot cancellations and
 * screenshot calls, and keep an answer within a line limit. The host records its calls, which lets
 * a test show that a refused message ran nothing. Exact comparison works because compact text has
 * a fixed key order.
 */
#include "skv/app/agent_tools/json_rpc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_tool_host.h"
#include "skv/core/json_text_reader.h"

namespace skv {
namespace {

using testing::FakeAgentGuide;
using testing::FakeToolHost;

// One client's view of the handler. The host's call record lasts as long as this object, so tests
// that check it for each case make a new Handler per case.
struct Handler {
    FakeToolHost host;
    FakeAgentGuide guide;
    ToolProgress progress;

    // The answer's compact line, or "" for no answer.
    std::string answer(std::string_view line) {
        // An empty text can stand for "no answer" because even the shortest JSON value has at
        // least one character.
        std::optional<JsonValue> value = handle_mcp_request(host, guide, line, progress);
        return value ? compact_json_text(*value) : std::string();
    }
};

// The request has jsonrpc before id and the answer has id first: keys are sorted, not kept in the
// order they were sent or set.
TEST(JsonRpc, AnswersPingAsOneCompactLineWithKeysInByteOrder) {
    Handler handler;
    EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"), R"({"id":1,"jsonrpc":"2.0","result":{}})");
}

TEST(JsonRpc, AnswersMalformedAndUnservedMessagesAsTheErrorTableSays) {
    struct Case {
        std::string line;
        std::string answer;
    };
    // The codes are JSON-RPC's own: -32700 for text that doesn't parse, -32600 for a message of
    // the wrong shape, -32601 for an unknown method and -32602 for bad parameters. A batch array
    // gets one refusal as a whole, not one answer per element. Method names are case-sensitive, so
    // "Ping" isn't found. An id that is present but null still makes a request and is answered,
    // while a missing id makes a notification.
    const Case cases[] = {
        {"", R"({"error":{"code":-32700,"message":"Parse error: EOF while parsing a value at line 1 column 0"},"id":null,"jsonrpc":"2.0"})"},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","id":2,"method":"ping"}])",
         R"({"error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC object"},"id":null,"jsonrpc":"2.0"})"},
        {R"("ping")", R"({"error":{"code":-32600,"message":"Invalid request: expected one JSON-RPC object"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":4,"method":"Ping"})", R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":"4","method":"logging/setLevel"})",
         R"({"error":{"code":-32601,"message":"Method not found: logging/setLevel"},"id":"4","jsonrpc":"2.0"})"},
        {R"({"id":null,"method":"ping"})", R"({"id":null,"jsonrpc":"2.0","result":{}})"},
        {R"({"id":5,"method":"resources/templates/list"})", R"({"id":5,"jsonrpc":"2.0","result":{"resourceTemplates":[]}})"},
        {R"({"id":6,"method":"tools/call","params":{}})",
         R"({"error":{"code":-32602,"message":"tools/call needs a tool name"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"tools/call","params":{"name":"Comms"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: Comms"},"id":7,"jsonrpc":"2.0"})"},
        // Notifications and responses get no answer, and nothing runs.
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", ""},
        {R"({"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"return 1"}}})", ""},
        {R"({"id":8,"result":{}})", ""},
        {R"({"id":8,"error":{"code":1,"message":"no"}})", ""},
        // A request with an id waits for an answer, so a malformed one hears why nothing ran.
        {R"({"id":9,"method":12})",
         R"({"error":{"code":-32600,"message":"Invalid request: the method must be a string"},"id":9,"jsonrpc":"2.0"})"},
        {R"({"jsonrpc":"2.0","id":"m2"})",
         R"({"error":{"code":-32600,"message":"Invalid request: the method must be a string"},"id":"m2","jsonrpc":"2.0"})"},
        {R"({"id":{"a":1}})",
         R"({"error":{"code":-32600,"message":"Invalid request: the method must be a string"},"id":null,"jsonrpc":"2.0"})"},
    };
    for (const Case& c : cases) {
        Handler handler;
        EXPECT_EQ(handler.answer(c.line), c.answer) << c.line;
        // This matters most for the run_lua notification: its silence has to mean that the code
        // wasn't run, not that its result was dropped.
        EXPECT_TRUE(handler.host.calls.empty()) << c.line;
    }
}

// An id comes back as the client wrote it, or the request is refused: an
// answer under an id the client can't match with its request is lost on it.
TEST(JsonRpc, EchoesIdsAsWrittenOrRefusesThem) {
    // The refusal goes out under a null id, since the id it is about is the very thing that can't
    // be written back.
    const std::string refused_tail = " back as it was written: use a string, or an integer from -9223372036854775808 "
                                     "to 18446744073709551615\"},\"id\":null,\"jsonrpc\":\"2.0\"}";
    const auto refusal = [&](std::string_view shown) {
        return R"({"error":{"code":-32600,"message":"Invalid request: SKV can't send the id )" + std::string(shown) +
               refused_tail;
    };
    struct Case {
        std::string id;
        // The id the answer carries, or the text the refusal shows.
        std::string echoed;
        bool refused = false;
    };
    const Case cases[] = {
        {"1", "1"},
        {"0", "0"},
        {"-1", "-1"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.5", "1.5"},
        {"null", "null"},
        {R"("abc")", R"("abc")"},
        {R"("")", R"("")"},
        {R"("99999999999999999999999")", R"("99999999999999999999999")"},
        {R"("a\"b\\c")", R"("a\"b\\c")"},
        {R"("\u00e9")", "\"\xC3\xA9\""},
        {"99999999999999999999999", "99999999999999999999999", true},
        {"18446744073709551616", "18446744073709551616", true},
        {"-9223372036854775809", "-9223372036854775809", true},
        {"1e2", "1e2", true},
        {"1E+2", "1E+2", true},
        {"1.50", "1.50", true},
        {std::string(60, '9'), std::string(40, '9') + "…", true},
    };
    for (const Case& c : cases) {
        Handler handler;
        // A tool call rather than a ping, so that a refusal arriving after the code had run would
        // show up in the host's calls.
        const std::string call = R"({"jsonrpc":"2.0","id":)" + c.id +
                                 R"(,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"return 1"}}})";
        if (c.refused) {
            EXPECT_EQ(handler.answer(call), refusal(c.echoed)) << c.id;
            EXPECT_TRUE(handler.host.calls.empty()) << c.id;
            // The stand-alone check has to give the same refusal as the handler. It returns a JSON
            // value, so the expected text is parsed before the two are compared.
            EXPECT_EQ(unechoed_id_refusal(call), parse_json_text(refusal(c.echoed)).value()) << c.id;
            // A request without a method hears the same; a response takes no answer.
            EXPECT_EQ(handler.answer(R"({"id":)" + c.id + "}"), refusal(c.echoed)) << c.id;
            EXPECT_EQ(handler.answer(R"({"id":)" + c.id + R"(,"result":{}})"), "") << c.id;
        } else {
            const std::string ping = R"({"jsonrpc":"2.0","id":)" + c.id + R"(,"method":"ping"})";
            EXPECT_EQ(handler.answer(ping), R"({"id":)" + c.echoed + R"(,"jsonrpc":"2.0","result":{}})") << c.id;
            // No refusal means the id can be echoed; it says nothing about whether the call itself
            // is valid.
            EXPECT_EQ(unechoed_id_refusal(call), std::nullopt) << c.id;
        }
    }
    // -0 reads as an integer of the range the usual text names: its refusal
    // says what -0 itself would come back as.
    {
        Handler handler;
        const std::string minus_zero =
            R"({"error":{"code":-32600,"message":"Invalid request: SKV can't send the id -0 back as it was written: )"
            R"(SKV's integers have no minus zero, so it reads -0 as a float and would send it back as -0.0; use 0, )"
            R"(a string, or another integer from -9223372036854775808 to 18446744073709551615"},"id":null,)"
            R"("jsonrpc":"2.0"})";
        EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":-0,"method":"ping"})"), minus_zero);
        EXPECT_EQ(unechoed_id_refusal(R"({"jsonrpc":"2.0","id":-0,"method":"ping"})"),
                  parse_json_text(minus_zero).value());
        // Written as a float, minus zero comes back as it was sent.
        EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":-0.0,"method":"ping"})"),
                  R"({"id":-0.0,"jsonrpc":"2.0","result":{}})");
        EXPECT_TRUE(handler.host.calls.empty());
    }
    // A repeated id counts as its last, as the object keeps it.
    Handler handler;
    EXPECT_EQ(handler.answer(R"({"id":1,"id":1e2,"method":"ping"})"), refusal("1e2"));
    // The reverse order shows that a refusable id does no harm once a later one replaces it. The
    // spaces around the colon and comma check that the id's raw text is found without assuming
    // compact input.
    EXPECT_EQ(handler.answer(R"({"id":1e2 , "id" : 7,"method":"ping"})"), R"({"id":7,"jsonrpc":"2.0","result":{}})");
    // A response and unreadable text give no refusal here: the first takes no answer, and the
    // second has no id to judge.
    EXPECT_EQ(unechoed_id_refusal(R"({"id":1e2,"result":{}})"), std::nullopt);
    EXPECT_EQ(unechoed_id_refusal("not json"), std::nullopt);
}

// A boolean, an array or an object is no JSON-RPC id: the request is
// refused under a null id, as ids SKV can't send back are, and nothing runs.
TEST(JsonRpc, RefusesIdsJsonRpcDoesntAllow) {
    // The loop variable is a std::string because the literals below are joined to it with +, which
    // two plain character pointers don't allow.
    for (const std::string id : {"true", "false", "[1]", R"({"a":1})", "[]"}) {
        Handler handler;
        const std::string refusal = compact_json_text(jsonrpc_error_response(
            JsonValue(), -32600,
            "Invalid request: the id " + id +
                " is no JSON-RPC id: use a string, or an integer from -9223372036854775808 to 18446744073709551615"));
        const std::string call = R"({"jsonrpc":"2.0","id":)" + id +
                                 R"(,"method":"tools/call","params":{"name":"run_lua","arguments":{"code":"return 1"}}})";
        // The id is judged before the method, so a tool call and a ping get the same refusal, word
        // for word.
        EXPECT_EQ(handler.answer(call), refusal) << id;
        EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})"), refusal) << id;
        EXPECT_TRUE(handler.host.calls.empty()) << id;
        EXPECT_EQ(unechoed_id_refusal(call), parse_json_text(refusal).value()) << id;
        // A response takes no answer.
        EXPECT_EQ(handler.answer(R"({"id":)" + id + R"(,"result":{}})"), "") << id;
        EXPECT_EQ(unechoed_id_refusal(R"({"id":)" + id + R"(,"result":{}})"), std::nullopt) << id;
    }
}

// Half a surrogate pair, as a serializer writes it when it cuts text inside
// a pair, reads as U+FFFD: the request is answered under its own id.
TEST(JsonRpc, ReadsALoneSurrogateEscapeAsAReplacementCharacter) {
    Handler handler;
    // The expected literal is split before the b because a hex escape takes every hex digit that
    // follows: \xBDb would be read as one escape.
    EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"a\ud800b"}})"),
              "{\"error\":{\"code\":-32602,\"message\":\"Unknown tool: a\xEF\xBF\xBD" "b\"},\"id\":3,\"jsonrpc\":\"2.0\"}");
    EXPECT_EQ(handler.answer(R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"\udc00"}})"),
              "{\"error\":{\"code\":-32602,\"message\":\"Unknown tool: \xEF\xBF\xBD\"},\"id\":4,\"jsonrpc\":\"2.0\"}");
    // The bad escape sits in params here, and the id must still be found, or the request couldn't
    // be answered under it.
    EXPECT_EQ(request_id_text(R"({"id":5,"method":"x","params":"\ud800"})"), "5");
    // The id's own text is found past a lone half too.
    EXPECT_EQ(unechoed_id_refusal(R"({"params":"\ud800","id":1e2,"method":"x"})"),
              unechoed_id_refusal(R"({"id":1e2,"method":"x"})"));
    // Without this the comparison above would also pass if both sides found nothing to refuse.
    EXPECT_NE(unechoed_id_refusal(R"({"id":1e2,"method":"x"})"), std::nullopt);
}

// Both transports send an answer only within the line limit they read by.
TEST(JsonRpc, BoundedAnswerLineSaysWhyAnAnswerWasntSent) {
    // The 200 characters make the answer longer than the 100 bytes allowed further down, whatever
    // the envelope around them adds.
    JsonObject big_result;
    big_result.set("text", std::string(200, 'x'));
    JsonObject answer;
    answer.set("id", "7");
    answer.set("jsonrpc", "2.0");
    answer.set("result", JsonValue(std::move(big_result)));
    const JsonValue success(std::move(answer));
    const std::string whole = compact_json_text(success);
    // The message gives the size of the whole answer, envelope included, next to the limit, so the
    // caller can tell how much less to ask for.
    const std::string why = "SKV's answer holds " + std::to_string(whole.size()) +
                            " bytes, and a message line holds at most 100 bytes, so SKV didn't send it: ask for "
                            "less, such as a part of the value or its length";
    // A line of the limit's size goes, as one of that size is read; one
    // byte more doesn't.
    EXPECT_EQ(bounded_answer_line(success, true, whole.size() + 1), whole);
    EXPECT_EQ(bounded_answer_line(success, true, whole.size()), whole);
    EXPECT_NE(bounded_answer_line(success, true, whole.size() - 1), whole);
    // With true the explanation comes back as a tool result marked as an error; with false, for
    // the same oversized answer, it is a protocol error with code -32603. Both keep the id "7", so
    // the client can still match the answer with its request.
    EXPECT_EQ(bounded_answer_line(success, true, 100), compact_json_text(tool_error_result(JsonValue("7"), why)));
    EXPECT_EQ(bounded_answer_line(success, false, 100),
              compact_json_text(jsonrpc_error_response(JsonValue("7"), -32603, why)));
    // A tool call that failed at the protocol level stays a protocol error.
    const JsonValue failed = jsonrpc_error_response(JsonValue(3), -32602, std::string(200, 'y'));
    EXPECT_EQ(parse_json_text(bounded_answer_line(failed, true, 100)).value().as_object().find("error")->as_object()
                  .find("code")->as_signed(),
              -32603);
}

TEST(JsonRpc, RefusesDeeplyNestedJsonWithAParseError) {
    Handler handler;
    // The brackets balance, so this is well-formed JSON and depth is the only reason to refuse it.
    // A recursive reader without a limit would use stack for each of the 100000 levels and could
    // crash instead of answering.
    const std::string line = std::string(100000, '[') + std::string(100000, ']');
    const std::string answer = handler.answer(line);
    // Only the code and the reason are checked, as the full message may also name the place where
    // reading stopped.
    EXPECT_NE(answer.find("\"code\":-32700"), std::string::npos);
    EXPECT_NE(answer.find("recursion limit exceeded"), std::string::npos) << answer;
}

TEST(JsonRpc, ListsPromptsAndResourcesFromTheGuide) {
    Handler handler;
    // The title is made from the name with its underscore turned into a space: explain_stub
    // becomes "SKV: explain stub". Both prompts offer the same optional request argument.
    EXPECT_EQ(handler.answer(R"({"id":1,"method":"prompts/list"})"),
              R"({"id":1,"jsonrpc":"2.0","result":{"prompts":[)"
              R"({"arguments":[{"description":"What the user asked for, in their words.","name":"request","required":false}],"description":"Run the tests like CI.","name":"ci","title":"SKV: ci"},)"
              R"({"arguments":[{"description":"What the user asked for, in their words.","name":"request","required":false}],"description":"Explain a stub.","name":"explain_stub","title":"SKV: explain stub"}]}})");
    EXPECT_EQ(handler.answer(R"({"id":2,"method":"resources/list"})"),
              R"({"id":2,"jsonrpc":"2.0","result":{"resources":[{"description":"Read it first.","mimeType":"text/markdown","name":"Skarvel: a guide for agents","uri":"skv://docs/agent/README.md"}]}})");
}

TEST(JsonRpc, CompactTextRepairsInvalidUtf8AndWritesFloatsInFloatForm) {
    JsonObject object;
    object.set("b", std::string("ok\xff\xfe"));
    object.set("a", 3.0);
    object.set("c", std::nan(""));
    object.set("d", "tab\there \x01");
    EXPECT_EQ(compact_json_text(JsonValue(std::move(object))),
              "{\"a\":3.0,\"b\":\"ok\xEF\xBF\xBD\xEF\xBF\xBD\",\"c\":null,\"d\":\"tab\\there \\u0001\"}");
}

TEST(JsonRpc, RecognisersFindCancellationsIdsAndScreenshotCalls) {
    // This recogniser takes a parsed value, unlike the two below that take the raw line, so the
    // helper parses first; value() relies on the sample being valid JSON.
    const auto cancelled = [](std::string_view line) {
        return cancelled_request_id(parse_json_text(line).value());
    };
    // Ids are returned as JSON text, quotes included, so that the number 7 and the string "7" stay
    // different requests. A null requestId gives the text null, while a missing one gives nothing.
    EXPECT_EQ(cancelled(R"({"method":"notifications/cancelled","params":{"requestId":7}})"), "7");
    EXPECT_EQ(cancelled(R"({"method":"notifications/cancelled","params":{"requestId":"7"}})"), "\"7\"");
    EXPECT_EQ(cancelled(R"({"method":"notifications/cancelled","params":{"requestId":null}})"), "null");
    EXPECT_EQ(cancelled(R"({"method":"notifications/cancelled","params":{}})"), std::nullopt);
    EXPECT_EQ(cancelled(R"({"method":"notifications/Cancelled","params":{"requestId":1}})"), std::nullopt);

    // The escape stays in the text, which matches the form the cancellation check returns, so ids
    // from both can be compared directly.
    EXPECT_EQ(request_id_text(R"({"id":"a\"b","method":"x"})"), R"("a\"b")");
    // An id alone doesn't make a request: a response carries one as well, and is told apart by its
    // lack of a method.
    EXPECT_EQ(request_id_text(R"({"id":1,"result":{}})"), std::nullopt);
    EXPECT_EQ(request_id_text("not json"), std::nullopt);

    // The id comes back as a JSON value here, not as text. The call needs an id to be recognised,
    // and params that aren't an object are passed over without an error.
    EXPECT_EQ(screenshot_call_id(R"({"id":3,"method":"tools/call","params":{"name":"screenshot"}})"), JsonValue(3));
    EXPECT_EQ(screenshot_call_id(R"({"method":"tools/call","params":{"name":"screenshot"}})"), std::nullopt);
    EXPECT_EQ(screenshot_call_id(R"({"id":3,"method":"tools/call","params":"screenshot"})"), std::nullopt);
}

TEST(JsonRpc, ToolErrorResultCarriesTheMessageWithoutEnvelope) {
    // The failure sits inside result, marked by isError, and there is no top-level error member:
    // for the protocol the call succeeded, and the message is the tool's own content.
    EXPECT_EQ(compact_json_text(tool_error_result(JsonValue("3"), "No.")),
              R"({"id":"3","jsonrpc":"2.0","result":{"content":[{"text":"No.","type":"text"}],"isError":true}})");
}

}  // namespace
}  // namespace skv

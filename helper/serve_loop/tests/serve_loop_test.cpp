// The serve loop end to end: the reference client speaks to
// mw_helper_serve over a socketpair, with the recording test engine.
#include "helper/serve_loop/serve_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "helper/testing/test_client.h"
#include "helper/testing/test_engine.h"
#include "platform/system/seams.h"

namespace helper {
namespace {

using testing::ClientFrame;
using testing::FrameBytes;
using testing::TestClient;

// The refusal hook captures nothing, so the name reaches it through this global. It is atomic
// because the serve side's threads may read it while the test's thread stores it.
std::atomic<const char*> refused_thread{nullptr};

// Runs `step` while the thread of the given name cannot start (its creation
// fails with error 11) and answers what `step` answers.
template <class Step>
auto with_thread_refused(const char* name, Step step) {
    // Stored before the hook is set, so the hook never compares against an earlier name. Only the
    // pointer is kept, so the name must outlive the call, as a string literal does.
    refused_thread.store(name);
    platform::seams::set_thread_start_refusal([](const char* n) {
        const char* refused = refused_thread.load();
        return refused != nullptr && std::string_view(n) == refused ? 11 : 0;
    });
    // The step must itself wait for the effect of the refusal, such as a frame or the connection's
    // result. The hook is removed as soon as it returns, and a thread started later would start
    // normally.
    auto result = step();
    platform::seams::set_thread_start_refusal(nullptr);
    return result;
}

// Installs recording engines as the global engine factory for the length of one test. Each test
// gets a new fixture, so start counts and log indices begin again at zero.
class ServeLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { wire::set_engine_factory(engines.factory()); }
    void TearDown() override { wire::set_engine_factory(nullptr); }

    // Hello and its answer, then a started widget on each of `runtimes`.
    ::testing::AssertionResult serving(TestClient& client,
                                       std::initializer_list<uint32_t> runtimes = {}) {
        client.hello();
        auto ok = client.next();
        if (!ok) return ::testing::AssertionFailure() << "no answer to the hello";
        // Kind 64 with the stream version 1 accepts the hello. A refusal would come as kind 65 and
        // be reported here by its number.
        if (ok->kind != 64 || ok->integer != 1)
            return ::testing::AssertionFailure() << "the hello answered by kind " << int(ok->kind);
        for (uint32_t runtime : runtimes) {
            if (!client.start_widget(runtime))
                return ::testing::AssertionFailure()
                       << "the widget of runtime " << runtime << " did not start";
        }
        return ::testing::AssertionSuccess();
    }

    // The connection's end: the text mw_helper_serve returned.
    std::string ending(TestClient& client) {
        auto r = client.result();
        EXPECT_TRUE(r) << "mw_helper_serve did not return";
        return r.value_or("<no result>");
    }

    // The client stops sending and the connection ends without an error.
    void finish(TestClient& client) {
        // The sending side must end before the result is awaited, because an otherwise healthy
        // connection is served until then. An empty text means that it ended without an error.
        client.finish_sending();
        EXPECT_EQ(ending(client), "");
    }

    // The index counts engines in the order they started and is not the runtime's id: with
    // runtimes 1 and 3, log(1) belongs to runtime 3. A missing engine fails the expectation but
    // still yields an empty log, so callers can use the pointer unchecked.
    std::shared_ptr<testing::EngineLog> log(size_t i) {
        auto l = engines.log(i);
        EXPECT_TRUE(l) << "engine " << i << " never started";
        return l ? l : std::make_shared<testing::EngineLog>();
    }

    testing::TestEngines engines;
};

TEST_F(ServeLoopTest, EmptyPipeEndsWithSuccessAndSendsNothing) {
    TestClient client;
    finish(client);
    EXPECT_TRUE(client.returned_null());
    EXPECT_TRUE(client.ended());
    // Lockdown belongs to the hello, and none was sent.
    EXPECT_EQ(client.lockdown_calls(), 0);
}

TEST_F(ServeLoopTest, RefusedHellos) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // FrameBytes takes the runtime first and the kind second. The opening is kind 1 on runtime 0,
    // the id used for frames that concern the whole connection.
    auto hello = [](int64_t version, std::string_view build, std::string_view validator,
                    std::string_view renderer) {
        return FrameBytes(0, 1)
            .integer(version)
            .text(build)
            .text("b")
            .text(validator)
            .text(renderer)
            .bytes();
    };
    // Longer than the 64 bytes of a foreign build that the refusal quotes, so the expected text
    // ends in "..." after 64 characters.
    std::string build70(70, 'x');
    // The "renderer 5000" case breaks several rules at once to fix their order: the validator is
    // judged before the renderer, and its length before its line breaks. The hosting opening, kind
    // 32, is held to the same version and stamp rules as kind 1. In "past the first bound" the
    // four bytes are a length of 0x01000001, or 16777217, the same in either byte order; no body
    // follows, so the length alone must cause the refusal.
    const Case cases[] = {
        {"version 2", hello(2, "7005003", "v", ""), "stream version 2, this end's is 1"},
        {"other build", hello(1, "7005004", "v", ""),
         R"(build "7005004", this end's is "7005003")"},
        {"long build", hello(1, build70, "v", ""),
         "build \"" + std::string(64, 'x') + "...\", this end's is \"7005003\""},
        {"validator 4097", hello(1, "7005003", std::string(4097, 'v'), ""),
         "a validator stamp of 4097 bytes, past the bound of 4096"},
        {"validator lines", hello(1, "7005003", "v\nw", ""),
         "a validator stamp of more than one line"},
        {"renderer lines", hello(1, "7005003", "v", "r\n"),
         "a renderer stamp of more than one line"},
        {"renderer 5000", hello(1, "7005003", std::string(5000, '\n'), std::string(5000, 'r')),
         "a validator stamp of 5000 bytes, past the bound of 4096"},
        {"not the opening", FrameBytes(1, 4).text("e").bytes(), "kind 4 first, not the opening"},
        {"hosting, renderer 4097",
         FrameBytes(0, 32)
             .integer(1)
             .text("7005003")
             .text("b")
             .text("v")
             .text(std::string(4097, 'r'))
             .bytes(),
         "a renderer stamp of 4097 bytes, past the bound of 4096"},
        {"hosting, other version",
         FrameBytes(0, 32).integer(3).text("7005003").text("b").text("v").text("").bytes(),
         "stream version 3, this end's is 1"},
        {"past the first bound",
         FrameBytes(0, 1).raw("").bytes().substr(0, 0) + std::string("\x01\x00\x00\x01", 4),
         "a frame of 16777217 bytes, past the bound of 16777216"},
        {"bad frame", FrameBytes(0, 64).integer(1).bytes(), "kind 64 from the other side"},
    };
    // A refusal ends the connection, so each case needs a client of its own.
    for (const Case& c : cases) {
        TestClient client;
        client.send_bytes(c.bytes);
        auto refused = client.next();
        ASSERT_TRUE(refused) << c.name;
        // The same text goes both ways: to the client in a kind 65 frame and to the caller as the
        // serve call's result.
        EXPECT_EQ(refused->kind, 65) << c.name;
        EXPECT_EQ(refused->texts.at(0), c.text) << c.name;
        EXPECT_EQ(ending(client), c.text) << c.name;
        // The opening is judged before lockdown, so a refused one never reaches the hook.
        EXPECT_EQ(client.lockdown_calls(), 0) << c.name;
        EXPECT_TRUE(client.ended()) << c.name;
    }
}

TEST_F(ServeLoopTest, HelloAtTheBoundsIsAccepted) {
    TestClient client;
    std::string bundle;
    // The lines are numbered so that a lost, repeated or misplaced piece would show in the
    // comparison. The loop stops at the first line that brings the size to 3,000,000 bytes or
    // more.
    for (int i = 0; bundle.size() < 3'000'000; ++i) bundle += "line " + std::to_string(i) + "\n";
    // Both stamps are exactly 4096 bytes, the largest size accepted. The bundle is far larger and
    // has many lines, so neither of the stamps' limits applies to it.
    client.hello(1, "7005003", bundle, std::string(4096, 'v'), std::string(4096, 'r'));
    auto ok = client.next();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->kind, 64);
    // Read after the answer has arrived, so the hook must have run before the hello was accepted.
    EXPECT_EQ(client.lockdown_calls(), 1);
    ASSERT_TRUE(client.start_widget(1));
    {
        // Engines start on threads of their own, hence the lock. Its block ends before finish, so
        // it is not held while the serve side winds down.
        std::lock_guard<std::mutex> g(engines.lock);
        ASSERT_EQ(engines.starts_seen.size(), 1u);
        EXPECT_EQ(engines.starts_seen[0].stamps->sandbox_bundle, bundle);
    }
    finish(client);
}

TEST_F(ServeLoopTest, RefusedLockdownEndsTheConnection) {
    TestClient::Options o;
    o.lockdown_text = "the widget helper is not sandboxed: no job";
    TestClient client(o);
    client.hello();
    // Sent without waiting for the hello's answer. It must have no effect: the next frame is the
    // refusal, and the connection ends with that text.
    client.create(1);
    auto refused = client.next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, 65);
    EXPECT_EQ(refused->texts.at(0), o.lockdown_text);
    EXPECT_EQ(ending(client), o.lockdown_text);
    EXPECT_EQ(client.lockdown_calls(), 1);
    EXPECT_TRUE(client.ended());
}

TEST_F(ServeLoopTest, ServesWithoutALockdownHook) {
    TestClient::Options o;
    // The hook is optional, and without it the hello is still answered with kind 64.
    o.with_lockdown = false;
    TestClient client(o);
    ASSERT_TRUE(serving(client));
    finish(client);
}

TEST_F(ServeLoopTest, ErrorsAfterTheHelloEndTheConnectionWithoutKind65) {
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        std::string text;
    };
    // Kind 2 only makes the runtime known. None of these cases opens a widget successfully, so the
    // errors do not depend on a running engine.
    auto create = [](uint32_t id) { return FrameBytes(id, 2).bytes(); };
    // Ids may skip numbers but must rise: after 1, 5, 6 the last is 6, so 5, already used, and 3,
    // never used, are refused alike. A form can be valid JSON and still fail to decode: theme
    // params need text values, so {"a":1} fails, data must be an object, so [] fails, and an
    // outcome of {} fails because it holds neither an answer nor a failure.
    const Case cases[] = {
        {"ids 1 5 6 then 5",
         {create(1), create(5), create(6), create(5)},
         "kind 2 on runtime 5, not above the last opened runtime 6"},
        {"ids 1 5 6 then 3",
         {create(1), create(5), create(6), create(3)},
         "kind 2 on runtime 3, not above the last opened runtime 6"},
        {"never opened",
         {create(1), FrameBytes(9, 4).text("e").bytes()},
         "kind 4 on runtime 9, which was never opened"},
        {"second hello",
         {FrameBytes(0, 1).integer(1).text("").text("").text("").text("").bytes()},
         "kind 1 after the opening"},
        {"hosting kind",
         {create(1), FrameBytes(1, 33).text("").text("").text("").bytes()},
         "kind 33 on runtime 1, which only a hosting stream takes"},
        {"bool of 2", {create(1), FrameBytes(1, 12).flag(2).bytes()}, "kind 12 with a bool of 2"},
        {"open without theme",
         {create(1), FrameBytes(1, 3)
                         .text("w")
                         .text(R"({"innerWidth":1,"innerHeight":1,"devicePixelRatio":1})")
                         .bytes()},
         "kind 3 on runtime 1 with a form that does not decode"},
        {"theme params not a map",
         {create(1), FrameBytes(1, 9).text("dark").text(R"({"a":1})").bytes()},
         "kind 9 on runtime 1 with a form that does not decode"},
        {"content safe area not json",
         {create(1), FrameBytes(1, 10).text("{").bytes()},
         "kind 10 on runtime 1 with a form that does not decode"},
        {"data not an object",
         {create(1), FrameBytes(1, 11).text("[]").bytes()},
         "kind 11 on runtime 1 with a form that does not decode"},
        {"outcome not json",
         {create(1), FrameBytes(1, 17).integer(1).text("x").bytes()},
         "kind 17 on runtime 1 with a form that does not decode"},
        {"outcome empty",
         {create(1), FrameBytes(1, 17).integer(1).text("{}").bytes()},
         "kind 17 on runtime 1 with a form that does not decode"},
        {"safe area not json",
         {create(1), FrameBytes(1, 22).text("").bytes()},
         "kind 22 on runtime 1 with a form that does not decode"},
    };
    for (const Case& c : cases) {
        TestClient client;
        ASSERT_TRUE(serving(client)) << c.name;
        for (const std::string& f : c.frames) client.send_bytes(f);
        EXPECT_EQ(ending(client), c.text) << c.name;
        EXPECT_TRUE(client.ended()) << c.name;
        // Nothing may be left for the client to read. Once the hello is accepted, an error is told
        // only to the caller of the serve call and not sent as kind 65.
        EXPECT_EQ(client.queued(), 0u) << c.name;
    }
}

TEST_F(ServeLoopTest, FramesForAClosedRuntimeAreDropped) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.close(1);
    // Runtime 1 was opened once, so late frames for it are dropped quietly, unlike frames for an
    // id that was never opened, which end the connection.
    client.send(FrameBytes(1, 4).text("late"));
    client.send(FrameBytes(1, 18).integer(1).text("late query"));
    ASSERT_TRUE(client.start_widget(2));  // still serving
    finish(client);
    // Even a query gets no answer after the close, not the "ERROR no runtime" that a failed start
    // gives.
    EXPECT_FALSE(client.next_of(87, std::chrono::milliseconds(50)));
    auto l = log(0);
    // The runtime is destroyed on another thread, so the log is read only after its last expected
    // line has appeared.
    EXPECT_TRUE(l->wait_line("terminate"));
    for (const std::string& line : l->lines()) EXPECT_NE(line, "event:late");
}

TEST_F(ServeLoopTest, FramesBeforeTheOpenReachTheEngineInOrderBeforeBoot) {
    TestClient client;
    ASSERT_TRUE(serving(client));
    // The create starts no engine. Frames sent between it and the open are held and handed over in
    // order, ahead of "boot".
    client.create(1);
    client.send(FrameBytes(1, 4).text("a"));
    client.send(FrameBytes(1, 6).number(1.5));
    client.send(FrameBytes(1, 12).flag(1));
    // Kind 15 values of 0, -1 and NaN must leave no line in the log; of the four sent, only 12.5
    // does.
    client.send(FrameBytes(1, 15).number(0));
    client.send(FrameBytes(1, 15).number(-1));
    client.send(FrameBytes(1, 15).number(std::nan("")));
    client.send(FrameBytes(1, 15).number(12.5));
    client.open(1);
    // Waiting for kind 84 separates the two halves: what is sent from here on can only come after
    // "boot".
    auto loaded = client.next_of(84);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->runtime, 1u);
    client.send(FrameBytes(1, 5).text("tap").integer(-7));
    client.send(FrameBytes(1, 7).number(360).number(640).number(2.5));
    client.send(FrameBytes(1, 8).text("[1]"));
    client.send(FrameBytes(1, 9).text("dark").text(R"({"b":"2","a":"1"})"));
    client.send(FrameBytes(1, 10).text(R"({"top":1,"cornerRight":6})"));
    client.send(FrameBytes(1, 11).text(R"({"chatData":"c","publicData":5})"));
    client.send(FrameBytes(1, 22).text(R"({"left":4})"));
    // Frames are handled in order, so once this message is in the log all earlier ones are too,
    // and the whole list can be compared.
    client.send(FrameBytes(1, 16).text("last"));
    auto l = log(0);
    ASSERT_TRUE(l->wait_line("message:last"));
    // The list is compared whole, so an extra line fails as well. Theme params come out sorted by
    // key, b and a becoming a=1:b=2. Safe-area fields that were not sent become 0, so top 1 with
    // cornerRight 6 gives 1,0,0,0,0,6. A publicData of 5 is not an object and counts as absent.
    std::vector<std::string> expected = {"event:a",
                                         "frame:1.5",
                                         "visible:1",
                                         "main-thread:12.5",
                                         "boot",
                                         "gesture:tap:-7",
                                         "viewport:360,640,2.5",
                                         "resize:[1]",
                                         "theme:dark:a=1:b=2",
                                         "content-safe-area:1,0,0,0,0,6",
                                         "data:c|<none>",
                                         "safe-area:0,0,0,4",
                                         "message:last"};
    EXPECT_EQ(l->lines(), expected);
    finish(client);
}

TEST_F(ServeLoopTest, TimeMarksReadTheClockWhenTheyReachTheEngine) {
    TestClient client;
    ASSERT_TRUE(serving(client));
    client.create(1);
    // Kinds 13 and 14 carry no time of their own, so the values in the log must come from the
    // serve side's clock.
    client.send(FrameBytes(1, 13));
    client.send(FrameBytes(1, 14));
    client.open(1);
    auto l = log(0);
    ASSERT_TRUE(l->wait_line("boot"));
    auto lines = l->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("time-mark:", 0), 0u);
    EXPECT_EQ(lines[1].rfind("time-resume:", 0), 0u);
    // The prefix "time-mark:" is 10 characters long, so the number starts at offset 10.
    double mark = std::stod(lines[0].substr(10));
    EXPECT_GT(mark, 0);
    finish(client);
}

TEST_F(ServeLoopTest, SecondOpenChangesNothing) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.open(1, TestClient::default_config(), "again");
    client.create(2);  // a frame after it, to be sure the open was handled
    finish(client);
    std::lock_guard<std::mutex> g(engines.lock);
    // Runtime 2 was created but never opened, so the one start belongs to the first open of
    // runtime 1.
    EXPECT_EQ(engines.starts_seen.size(), 1u);
    EXPECT_EQ(client.queued(), 0u);
}

TEST_F(ServeLoopTest, EngineThatCannotStartAnswersKind86AndQueriesGetNoRuntime) {
    TestClient client;
    ASSERT_TRUE(serving(client));
    client.create(1);
    // The open and the wait for kind 86 both belong in the step, so that the thread's start has
    // been refused before the hook is removed.
    auto ended = with_thread_refused("widget.sandbox", [&] {
        client.open(1);
        return client.next_of(86);
    });
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->texts.at(0), "the widget engine could not start: JSThread widget.sandbox: " +
                                      platform::error_text(11));
    // The runtime stays known after its engine failed to start, so this frame is dropped and the
    // connection goes on.
    client.send(FrameBytes(1, 4).text("dropped"));
    client.open(1);  // ignored after a failed start
    client.send(FrameBytes(1, 18).integer(3).text("q"));
    auto answer = client.next_of(87);
    ASSERT_TRUE(answer);
    // The refusal still carries the query's own number, so the client can match it to what it
    // asked.
    EXPECT_EQ(answer->integer, 3);
    EXPECT_EQ(answer->texts.at(0), "ERROR no runtime");
    finish(client);
    std::lock_guard<std::mutex> g(engines.lock);
    EXPECT_TRUE(engines.starts_seen.empty());
}

TEST_F(ServeLoopTest, BlockingKind69Request) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    // The test engine turns the text after "query:" into a request and blocks its thread until the
    // answer comes.
    client.message(1, "query:size?");
    auto request = client.next_of(69);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->texts.at(0), "size?");
    client.send(FrameBytes(1, 20).text("wrong kind"));  // dropped: a kind 70 answer
    // The flag tells empty bytes from none: flag 1 with an empty text is logged as "bytes ", flag
    // 0 as "no bytes".
    client.send(FrameBytes(1, 19).text("42").flag(1).text(""));
    client.send(FrameBytes(1, 19).text("second").flag(0).text(""));  // dropped
    auto l = log(0);
    ASSERT_TRUE(l->wait_line("query-answer:42|bytes "));
    // A second query shows that the dropped answer was not kept for later: it must get "plain" and
    // not "second".
    client.message(1, "query:again");
    ASSERT_TRUE(client.next_of(69));
    client.send(FrameBytes(1, 19).text("plain").flag(0).text(""));
    ASSERT_TRUE(l->wait_line("query-answer:plain|no bytes"));
    for (const std::string& line : l->lines()) EXPECT_EQ(line.find("second"), std::string::npos);
    finish(client);
}

TEST_F(ServeLoopTest, Kind69WhoseRuntimeClosesAnswersDead) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.message(1, "query:never answered");
    ASSERT_TRUE(client.next_of(69));
    // The close must wake the engine's thread, which is blocked in the request; otherwise the
    // runtime could not be destroyed. It receives an error text in place of an answer.
    client.close(1);
    auto l = log(0);
    EXPECT_TRUE(l->wait_line(R"(query-answer:{"error":"dead"}|no bytes)"));
    finish(client);
}

TEST_F(ServeLoopTest, JsonRequestOfKind70) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.message(1, "json:fonts");
    auto request = client.next_of(70);
    ASSERT_TRUE(request);
    // The request travels as JSON, so the text arrives with its quotes.
    EXPECT_EQ(request->texts.at(0), "\"fonts\"");
    client.send(FrameBytes(1, 20).text("[\"serif\"]"));
    auto l = log(0);
    EXPECT_TRUE(l->wait_line("json-answer:[\"serif\"]"));
    finish(client);
}

TEST_F(ServeLoopTest, AsynchronousRequestsAreNumberedAndEachCompletesOnce) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.message(1, "request:pay");
    auto first = client.next_of(79);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->integer, 1);
    EXPECT_EQ(first->texts.at(0), "pay");
    EXPECT_TRUE(first->flag);
    client.message(1, "wallet:balance");
    auto second = client.next_of(80);
    ASSERT_TRUE(second);
    // Kinds 79 and 80 take their numbers from one shared count, so the wallet request is 2 and not
    // another 1.
    EXPECT_EQ(second->integer, 2);
    EXPECT_EQ(second->texts.at(0), "balance");
    client.send(FrameBytes(1, 17).integer(99).text(R"({"answer":"nobody"})"));  // ignored
    // An outcome that holds both a failure and an answer counts as the failure, and TIMEOUT
    // reaches the engine as failure 1.
    client.send(FrameBytes(1, 17).integer(1).text(R"({"failure":"TIMEOUT","answer":"x"})"));
    client.send(FrameBytes(1, 17).integer(1).text(R"({"answer":"late"})"));  // already done
    auto l = log(0);
    ASSERT_TRUE(l->wait_line("done:pay:failure 1"));
    // The wallet request is still open. Closing the runtime completes it as "closed", so its
    // caller is not left waiting.
    client.close(1);
    ASSERT_TRUE(l->wait_line("done:balance:closed"));
    finish(client);
    int done = 0;
    // rfind with position 0 matches only at the start of a line. Two requests must give two lines;
    // the outcomes for the unknown number and the finished one add none.
    for (const std::string& line : l->lines()) done += line.rfind("done:", 0) == 0;
    EXPECT_EQ(done, 2);
}

TEST_F(ServeLoopTest, OutgoingFramesCutTheirTexts) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    std::string big(2'000'000, 'q');
    client.message(1, "listen:" + big);
    auto listen = client.next_of(71);
    ASSERT_TRUE(listen);
    // Kind 71 is cut to 1,048,577 bytes, one more than 1 MiB, while kind 68 below carries all
    // 2,000,000.
    EXPECT_EQ(listen->texts.at(0), big.substr(0, 1'048'577));
    client.message(1, "ops:" + big);
    auto ops = client.next_of(68);
    ASSERT_TRUE(ops);
    EXPECT_EQ(ops->texts.at(0), big);
    client.message(1, "usage");
    auto usage = client.next_of(85);
    ASSERT_TRUE(usage);
    // The values travel as doubles, so -1, fractions and 4294967295, the largest 32-bit unsigned
    // value, must all arrive exactly.
    EXPECT_EQ(usage->numbers,
              (std::vector<double>{1.5, -1, 4294967295.0, 2, 3, 2.5, 4, 5, 6, 3.5, 4.5}));
    client.message(1, "storage");
    auto storage = client.next_of(81);
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->texts.at(0), R"({"local":{"a":"1","b":"2"}})");
    client.message(1, "storage:both");
    std::vector<std::string> areas;
    // Two changed areas make two frames, local before session. A frame that does not come leaves
    // the list short and fails the comparison below, with no empty optional read.
    for (int i = 0; i < 2; ++i)
        if (auto m = client.next_of(81)) areas.push_back(m->texts.at(0));
    EXPECT_EQ(areas, (std::vector<std::string>{R"({"local":{"a":"1","b":"2"}})",
                                               R"({"session":{"c":"3"}})"}));
    finish(client);
}

TEST_F(ServeLoopTest, QueriesOfOneRuntimeAreAnsweredInOrderByTheProbe) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1, 2}));
    // All four are sent before any answer is read, so they can queue up behind one another.
    for (int64_t seq = 1; seq <= 4; ++seq)
        client.send(FrameBytes(1, 18).integer(seq).text("q" + std::to_string(seq)));
    client.send(FrameBytes(2, 18).integer(7).text("other"));
    std::vector<int64_t> order;
    for (int i = 0; i < 5; ++i) {
        auto a = client.next_of(87);
        ASSERT_TRUE(a);
        // Answers of the two runtimes may interleave in any way, so the order is recorded for
        // runtime 1 alone.
        if (a->runtime == 1) {
            order.push_back(a->integer);
            EXPECT_EQ(a->texts.at(0), "answer:q" + std::to_string(a->integer));
        } else {
            EXPECT_EQ(a->texts.at(0), "answer:other");
        }
    }
    EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3, 4}));
    std::string big(1'500'000, 'z');
    client.send(FrameBytes(1, 18).integer(9).text(big));
    auto cut = client.next_of(87);
    ASSERT_TRUE(cut);
    // The cut applies to the whole answer, prefix included: "answer:" takes 7 of the 1,048,577
    // bytes and leaves 1,048,570 of the text.
    EXPECT_EQ(cut->texts.at(0), ("answer:" + big).substr(0, 1'048'577));
    finish(client);
}

TEST_F(ServeLoopTest, ClosingABusyRuntimeDoesNotHoldTheServeLoop) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    client.message(1, "busy:300");
    auto l = log(0);
    // The engine must be inside its busy work before the close is sent, or the test would show
    // nothing about closing a busy runtime.
    ASSERT_TRUE(l->wait_line("message:busy:300"));
    client.close(1);
    ASSERT_TRUE(client.start_widget(2));
    auto lines = l->lines();
    // The new widget has started while the old engine is still working, so the close did not wait
    // for it. This holds only if the start takes less time than the busy work.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "busy-done"), lines.end());
    finish(client);
    // The closed engine is not cut off in the middle: it still completes its work.
    EXPECT_TRUE(l->wait_line("busy-done"));
}

TEST_F(ServeLoopTest, CleanCloseStopsEveryRuntime) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1, 3}));
    client.message(3, "json:pending");  // blocked in a request when the client leaves
    ASSERT_TRUE(client.next_of(70));
    finish(client);
    EXPECT_TRUE(client.returned_null());
    EXPECT_TRUE(log(0)->wait_line("terminate"));
    // The second log is runtime 3's. Its request never got an answer, so the engine can stop only
    // if ending the connection releases it.
    EXPECT_TRUE(log(1)->wait_line("json-answer:"));
}

TEST_F(ServeLoopTest, ProbeThatCannotStartAnswersNoRuntimeAndTellsTheWidget) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    // The probe thread starts with the first query and not with the widget, so the widget above
    // could start normally and the refusal hits only this query.
    auto answer = with_thread_refused("widget.probe", [&] {
        client.send(FrameBytes(1, 18).integer(5).text("q"));
        return client.next_of(87);
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->integer, 5);
    EXPECT_EQ(answer->texts.at(0), "ERROR no runtime");
    // The failure is also handed to the widget as an ordinary message, and its engine keeps
    // running.
    std::string message =
        "message:the engine process could not start the widget's probe thread: "
        "JSThread widget.probe: " +
        platform::error_text(11);
    EXPECT_TRUE(log(0)->wait_line(message));
    // The next query starts the probe after all.
    client.send(FrameBytes(1, 18).integer(6).text("q2"));
    auto later = client.next_of(87);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->texts.at(0), "answer:q2");
    finish(client);
}

TEST_F(ServeLoopTest, ReaperThatCannotStartEndsTheConnection) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1}));
    // Nothing here ends the client's sending, so a result can come only from the serve side ending
    // the connection itself.
    auto text = with_thread_refused("widget.reaper", [&] {
        client.close(1);
        return client.result();
    });
    EXPECT_EQ(text,
              "the engine process could not start the thread that destroys closed runtimes: "
              "JSThread widget.reaper: " +
                  platform::error_text(11));
    // The engine is still terminated although the thread meant to destroy it never started.
    EXPECT_TRUE(log(0)->wait_line("terminate"));
}

TEST_F(ServeLoopTest, CanvasIsWarmedUpOnceBeforeTheHello) {
    // The hook captures nothing, so it reports through statics. The count is reset in case the
    // test runs more than once in a process.
    static std::atomic<int> calls{0};
    static std::string arguments;
    calls = 0;
    wire::set_canvas_warm_up([](const json::JsonValue& args) {
        calls++;
        arguments = json::to_string(args);
    });
    TestClient client;
    client.finish_sending();  // an empty pipe: nothing of the session runs
    EXPECT_EQ(ending(client), "");
    // The serve call has returned by now, so the hook can be removed and the plain string read
    // with no further writes to it.
    wire::set_canvas_warm_up(nullptr);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(arguments, R"([{"b64":"AAAA"}])");
}

TEST_F(ServeLoopTest, QueriesOfDifferentRuntimesDoNotWaitForEachOther) {
    TestClient client;
    ASSERT_TRUE(serving(client, {1, 2}));
    // Keeps runtime 1's engine occupied, so the query sent to it first cannot be answered yet.
    client.message(1, "busy:300");
    ASSERT_TRUE(log(0)->wait_line("message:busy:300"));
    client.send(FrameBytes(1, 18).integer(1).text("slow"));
    client.send(FrameBytes(2, 18).integer(2).text("quick"));
    auto first = client.next_of(87);
    ASSERT_TRUE(first);
    // The query sent second is answered first. One queue shared by all runtimes would have held
    // "quick" behind "slow".
    EXPECT_EQ(first->runtime, 2u);
    EXPECT_EQ(first->texts.at(0), "answer:quick");
    auto second = client.next_of(87);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->runtime, 1u);
    EXPECT_EQ(second->texts.at(0), "answer:slow");
    finish(client);
}

}  // namespace
}  // namespace helper

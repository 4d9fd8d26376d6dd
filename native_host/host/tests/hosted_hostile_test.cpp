// Hostile widgets on a hosting stream, through the built helper program:
// their pages stay lean and their query floods keep nothing, while a
// neighbour widget of the same helper keeps answering and the helper ends
// cleanly with the stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "native_host/host/tests/helper_session.h"
#include "widget/document/tests/scripted_client.h"

namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using namespace native_host::testing;

std::string open_control(double ratio) {
    std::string bytes = "\xFF\x01";
    const uint64_t bits = std::bit_cast<uint64_t>(ratio);
    for (int i = 0; i < 8; ++i) bytes.push_back(char(bits >> (8 * i)));
    return bytes;
}

std::string repeat(std::string_view s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// A list of `n` class selectors: ".s0,.s1,..." (".<prefix>s0,..." with a
// prefix).
std::string selectors(size_t n, std::string_view prefix = "") {
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += (i ? ",." : ".") + std::string(prefix) + "s" + std::to_string(i);
    return out;
}

// A page whose script sets 50,000 words as the text of one paragraph.
std::string words_set_by_script(std::string_view attributes) {
    return "<p id=\"t\"" + std::string(attributes) +
           "></p><script>document.getElementById('t').textContent = 'word '.repeat(50000);"
           "</script>";
}

// A page whose script sets one word of `n` letters as the text of a
// paragraph.
std::string long_word_set_by_script(size_t n) {
    return "<p id=\"t\"></p><script>document.getElementById('t').textContent = 'x'.repeat(" +
           std::to_string(n) + ");</script>";
}

// A page whose script adds `n` floated boxes to the body.
std::string floats_made_by_script(size_t n) {
    return "<script>var ops = [];for (var i = 0; i < " + std::to_string(n) +
           "; i++) {var id = 1000 + i;ops.push({op: 'el', id: id, tag: 'div'}, "
           "{op: 'ins', id: id, parent: 1}, "
           "{op: 'style', id: id, name: 'float', value: 'left'}, "
           "{op: 'style', id: id, name: 'width', value: (10 + i % 7) + 'px'}, "
           "{op: 'style', id: id, name: 'height', value: (10 + i % 5) + 'px'});}"
           "document.__ops(ops);</script>";
}

// A page whose script nests `depth` divs below the body, the deepest holding
// a word, under a sheet with one rule of `rule` descendant steps.
std::string deep_tree_under_a_deep_rule(size_t depth, size_t rule) {
    return "<style>" + repeat("div ", rule) +
           "{color:red}</style><script>var ops = [];for (var i = 0; i < " + std::to_string(depth) +
           "; i++) {ops.push({op: 'el', id: 1000 + i, tag: 'div'}, "
           "{op: 'ins', id: 1000 + i, parent: i ? 999 + i : 1});}"
           "ops.push({op: 'text', id: 999, data: 'deep'}, {op: 'ins', id: 999, parent: " +
           std::to_string(999 + depth) + "});document.__ops(ops);</script>";
}

// A page whose script gives `n` paragraphs, one per timer, a value of 1 MB
// for attribute `name` ("style": the paragraph's style text). One value at
// a time stays inside the script's own heap; the renderer keeps them all.
std::string megabyte_values_set_by_script(size_t n, std::string_view name) {
    const std::string value =
        name == "style" ? "'color:red;--v:' + 'x'.repeat(1048576)" : "'x'.repeat(1048576)";
    return "<script>var i = 0;function next() {if (i === " + std::to_string(n) +
           ") return;var id = 1000 + i++;document.__ops([{op: 'el', id: id, tag: 'p'}, "
           "{op: 'ins', id: id, parent: 1}, {op: 'attr', id: id, name: '" +
           std::string(name) + "', value: " + value + "}]);setTimeout(next, 0);}next();</script>";
}

// A page whose script gives a paragraph of text `n` text shadows.
std::string text_shadows_set_by_script(size_t n) {
    return "<p id=\"t\"></p><script>var t = document.getElementById('t');"
           "t.textContent = 'shadowed';var shadows = [];for (var i = 0; i < " +
           std::to_string(n) +
           "; i++) shadows.push((i % 9) + 'px ' + (i % 7) + 'px ' + (i % 5) + 'px red');"
           "t.setStyle('text-shadow', shadows.join(','));</script>";
}

// One hosting stream with widgets opened on it; font requests of every
// runtime are answered, and what each runtime sent is kept.
struct HostingStream {
    Session s;
    document::ScriptedClient fonts;
    std::map<uint32_t, std::vector<std::string>> diagnostics;  // "kind: text"
    std::map<uint32_t, std::string> ended;
    std::map<uint32_t, bool> loaded;
    std::map<int64_t, std::string> answers;  // by query sequence
    std::map<uint32_t, int64_t> nodes;       // the last node count of each runtime

    HostingStream() {
        const std::string bundle = fixture_bundle();
        const std::string validator = sandbox::engine::testing::fixture_validator_bundle();
        if (bundle.empty() || validator.empty()) {
            ADD_FAILURE() << "the fixture bundles are missing";
            return;
        }
        s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
        if (!s.expect(64)) ADD_FAILURE() << "no answer to the hello";
    }
    void open(uint32_t runtime, const std::string& html) {
        s.say("open hosted runtime " + std::to_string(runtime) + " (" +
              std::to_string(html.size()) + " bytes)");
        s.client.create(runtime);
        s.client.send(FrameBytes(runtime, 33)
                          .text(html)
                          .text(kConfig)
                          .text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
        s.client.send(FrameBytes(runtime, 35).text(open_control(1)));
    }
    // Reads one frame; false when the stream gave none in time.
    bool pump(std::chrono::milliseconds timeout = std::chrono::milliseconds(30000)) {
        auto f = s.client.next(timeout);
        if (!f) return false;
        if (f->kind != 96 && f->kind != 97 && f->kind != 98 && f->kind != 87)
            std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->kind == 97)
            s.client.send(
                FrameBytes(f->runtime, 36).text(fonts.request(f->texts.at(0)).value_or("")));
        if (f->kind == 76)
            diagnostics[f->runtime].push_back(f->texts.at(0) + ": " + f->texts.at(1));
        if (f->kind == 84) loaded[f->runtime] = true;
        if (f->kind == 86) ended[f->runtime] = f->texts.at(0);
        if (f->kind == 87) answers[f->integer] = f->texts.at(0);
        if (f->kind == 101) nodes[f->runtime] = f->integer;
        return true;
    }
    // Pumps until `done` holds; false when the stream went quiet first.
    template <typename Done>
    bool until(Done done) {
        while (!done())
            if (!pump()) return false;
        return true;
    }
    bool said(uint32_t runtime, std::string_view part) {
        for (const std::string& d : diagnostics[runtime])
            if (d.find(part) != std::string::npos) return true;
        return ended.contains(runtime) && ended[runtime].find(part) != std::string::npos;
    }
    // Taps `runtime` (whose script counts them in `taps`) again and again
    // until `done` holds; the slowest answer and the helper's highest
    // resident size seen are kept. False when the stream went quiet or
    // `done` did not come within a minute.
    template <typename Done>
    bool tapping_until(uint32_t runtime, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        auto last_tick = std::chrono::steady_clock::time_point{};
        while (!done()) {
            // The runtimes in `ticked` get a frame tick every 16 ms, as a
            // client's display gives them: a renderer that put its work
            // off for its CPU budget does it in the next frame.
            if (std::chrono::steady_clock::now() - last_tick > std::chrono::milliseconds(16)) {
                last_tick = std::chrono::steady_clock::now();
                ++frame_id;
                for (const uint32_t ticked_runtime : ticked)
                    s.client.send(FrameBytes(ticked_runtime, 35).text(frame_tick(frame_id)));
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "nothing came of it in 60 s";
                return false;
            }
            ++taps;
            const auto start = std::chrono::steady_clock::now();
            const int64_t sequence = 1000000 + taps;
            s.client.send(FrameBytes(runtime, 18).integer(sequence).text("++taps"));
            if (!until([&] { return answers.contains(sequence); })) return false;
            slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::steady_clock::now() - start));
            EXPECT_EQ(answers[sequence], std::to_string(taps));
            peak = std::max(peak, resident());
        }
        return true;
    }
    std::vector<uint32_t> ticked;
    uint64_t frame_id = 0;
    int64_t taps = 0;
    std::chrono::milliseconds slowest{0};
    uint64_t peak = 0;
    uint64_t resident();
    // Asks runtime `runtime` a query and waits for its answer.
    std::optional<std::string> ask(uint32_t runtime, int64_t sequence, std::string_view query) {
        s.client.send(FrameBytes(runtime, 18).integer(sequence).text(std::string(query)));
        if (!until([&] { return answers.contains(sequence); })) return std::nullopt;
        return answers[sequence];
    }
    // How long `runtime`'s script takes to count one more call and answer
    // (a hosting stream takes no event frames: the query stands for a tap).
    std::chrono::milliseconds tap(uint32_t runtime, int64_t sequence, int expected) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ask(runtime, sequence, "++taps"), std::to_string(expected));
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
    }
    // Ends the stream from the client's side, reads what the helper still
    // sends and waits for it to exit: its exit, and how long after `from`
    // that came (printed).
    std::pair<std::optional<helper::testing::HelperExit>, std::chrono::milliseconds> end_stream(
        std::chrono::steady_clock::time_point from) {
        s.say("end of stream");
        stream_ended = true;
        s.client.finish_sending();
        while (pump()) {
        }
        EXPECT_TRUE(s.client.ended()) << "the stream did not end";
        auto exit = s.helper.wait();
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - from);
        std::printf("the helper exited %lld ms after the end of the stream\n",
                    (long long)took.count());
        return {std::move(exit), took};
    }
    ~HostingStream() {
        if (stream_ended) return;
        for (const auto& [runtime, _] : loaded) s.client.close(runtime);
        end_cleanly(s);
    }
    bool stream_ended = false;  // the test ended the stream itself
};

constexpr uint32_t kNeighbour = 1;
constexpr uint32_t kHostile = 2;

const std::string kNeighbourPage = "<p id=\"t\">n</p><script>var taps = 0;</script>";

// Generous bounds for a loaded machine; the figures are printed.
constexpr std::chrono::milliseconds kHostedHostileTapBound{5000};
constexpr uint64_t kResidentBound = 64ull << 20;

// A sanitizer keeps freed blocks in quarantine and adds its shadow memory, so
// the resident figure of such a build says nothing about the helper's own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kHostedHostileSanitized = true;
#else
constexpr bool kHostedHostileSanitized = false;
#endif

// The helper's resident bytes (the second field of /proc/<pid>/statm, in pages).
uint64_t resident_bytes(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    uint64_t size = 0;
    uint64_t pages = 0;
    in >> size >> pages;
    return pages * 4096;
}

// The helper's CPU time so far, in clock ticks (user and system time of
// every thread, fields 14 and 15 of /proc/<pid>/stat).
uint64_t cpu_ticks(int64_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name_end = stat.rfind(')');
    if (name_end == std::string::npos) return 0;
    std::istringstream fields(stat.substr(name_end + 2));
    std::string field;
    uint64_t user = 0;
    uint64_t system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return user + system;
}

// How long after `from` the helper's CPU time last moved, once it has stood
// still for 300 ms (its other widgets are idle): when its work ended.
std::chrono::milliseconds work_ends(int64_t pid, std::chrono::steady_clock::time_point from) {
    using namespace std::chrono;
    uint64_t ticks = cpu_ticks(pid);
    steady_clock::time_point moved = from;
    while (steady_clock::now() - moved < milliseconds(300)) {
        std::this_thread::sleep_for(milliseconds(2));
        const uint64_t now = cpu_ticks(pid);
        if (now != ticks) {
            ticks = now;
            moved = steady_clock::now();
        }
    }
    return duration_cast<milliseconds>(moved - from);
}

uint64_t HostingStream::resident() {
    return resident_bytes(s.helper.pid());
}

// A sanitizer build runs several times slower; the bounds say that the work
// was cut short, not how fast the helper is (the figures are printed).
constexpr int kSlowdown = kSanitized ? 4 : 1;

// Opens the neighbour, then the page of 5,000 floats, and returns once the
// renderer has them (the node count is reported before it styles and lays
// them out).
void open_floats_beside_the_neighbour(HostingStream& h) {
    h.open(kNeighbour, kNeighbourPage);
    ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
    h.open(kHostile, floats_made_by_script(5000));
    ASSERT_TRUE(h.until([&] { return h.nodes[kHostile] > 1000; }));
}

// A close while the renderer styles and lays out a page of 5,000 floats
// made by script cuts that work short (it once went on for 1 to 1.8 s: the
// close waited for the pass the host thread was running, and every float's
// :nth-child counted all its elder siblings; then for 220 to 480 ms, as
// the update of the document's structure ran to its end), and the
// neighbour still answers.
TEST(HostedHostileWidget, ACloseEndsTheRenderersWork) {
    HostingStream h;
    ASSERT_NO_FATAL_FAILURE(open_floats_beside_the_neighbour(h));
    h.s.say("close runtime 2");
    const auto closed = std::chrono::steady_clock::now();
    h.s.client.close(kHostile);
    h.loaded.erase(kHostile);
    const std::chrono::milliseconds worked = work_ends(h.s.helper.pid(), closed);
    std::printf("the renderer worked on for %lld ms after the close\n", (long long)worked.count());
    EXPECT_LT(worked, std::chrono::milliseconds(150 * kSlowdown));
    EXPECT_LT(h.tap(kNeighbour, 2, 1), kTapBound);
}

// The end of the stream while the renderer works on the same page ends the
// helper within a second (it once exited 1.5 s late).
TEST(HostedHostileWidget, TheStreamsEndEndsTheHelperWhileTheRendererWorks) {
    HostingStream h;
    ASSERT_NO_FATAL_FAILURE(open_floats_beside_the_neighbour(h));
    const auto [exit, took] = h.end_stream(std::chrono::steady_clock::now());
    ASSERT_TRUE(exit) << "the helper did not exit";
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
    EXPECT_LT(took, std::chrono::milliseconds(1000 * kSlowdown));
}

// A page whose script draws on a canvas in `ops` operations of 15 strokes
// each of one stored path of 400,000 coordinates: each operation within
// the output budget of its run, the whole batch some 15 s of the
// renderer's work for 2 KB of text.
std::string strokes_of_a_long_stored_path(size_t ops) {
    return "<script>document.__ops([{op: 'el', id: 1000, tag: 'canvas'}, "
           "{op: 'ins', id: 1000, parent: 1}, {op: 'canvas', id: 1000, "
           "cmds: [['pn', 1, 'M0 0' + ' L1 1'.repeat(199990)]]}]);"
           "var strokes = [];for (var i = 0; i < 15; i++) strokes.push(['c', 'stroke', {p: 1}]);"
           "var ops = [];for (var k = 0; k < " +
           std::to_string(ops) +
           "; k++) ops.push({op: 'canvas', id: 1000, cmds: strokes});"
           "document.__ops(ops);</script>";
}

// A close, or the end of the stream, while the renderer draws such a page
// cuts its drawing short (it once drew every stroke of the batch first:
// 15 s of work after the close). So does a close while a query of the
// widget waits behind the drawing: the runtime's release waits for that
// query, and the drawing once went on until it was done.
TEST(HostedHostileWidget, ACloseEndsTheCanvasDrawing) {
    enum class End { close, close_with_a_query_waiting, end_of_stream };
    for (const End end : {End::close, End::close_with_a_query_waiting, End::end_of_stream}) {
        SCOPED_TRACE(end == End::close                        ? "a close of the runtime"
                     : end == End::close_with_a_query_waiting ? "a close while a query waits"
                                                              : "the end of the stream");
        HostingStream h;
        h.open(kNeighbour, kNeighbourPage);
        ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
        h.open(kHostile, strokes_of_a_long_stored_path(200));
        // The canvas is made; the renderer has the batch of strokes and
        // draws (the widget's later messages wait behind it).
        ASSERT_TRUE(h.until([&] { return h.nodes[kHostile] >= 1; }));
        const auto loaded = std::chrono::steady_clock::now();
        ASSERT_TRUE(h.tapping_until(kNeighbour, [&] {
            return std::chrono::steady_clock::now() - loaded > std::chrono::milliseconds(300);
        }));
        if (end == End::close_with_a_query_waiting) {
            h.s.say("query runtime 2 (its answer waits behind the drawing)");
            h.s.client.send(FrameBytes(kHostile, 18).integer(3).text("1+1"));
            const auto asked = std::chrono::steady_clock::now();
            ASSERT_TRUE(h.tapping_until(kNeighbour, [&] {
                return std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(100);
            }));
        }
        const auto ended = std::chrono::steady_clock::now();
        if (end != End::end_of_stream) {
            h.s.say("close runtime 2");
            h.s.client.close(kHostile);
            h.loaded.erase(kHostile);
            const std::chrono::milliseconds worked = work_ends(h.s.helper.pid(), ended);
            std::printf("the renderer worked on for %lld ms after the close\n",
                        (long long)worked.count());
            // What the close leaves (the stroke under way, the records
            // made so far and the widget's threads to end) takes 2 to 60 ms
            // here, up to 300 ms with 16 such tests at once, and the drawing
            // it cuts short is some 15 s: the bound leaves a loaded machine
            // room.
            EXPECT_LT(worked, std::chrono::milliseconds(3000 * kSlowdown));
            EXPECT_LT(h.tap(kNeighbour, 2, int(h.taps) + 1), kTapBound);
            continue;
        }
        const auto [exit, took] = h.end_stream(ended);
        ASSERT_TRUE(exit) << "the helper did not exit";
        EXPECT_EQ(exit->code, 0);
        EXPECT_LT(took, std::chrono::milliseconds(3000 * kSlowdown));
    }
}

// Hostile pages on a hosting stream beside a neighbour that is tapped all
// the while: each is laid out lean or stopped with a diagnostic the client
// hears, and the helper never holds 64 MB more than it held with the
// neighbour alone, not even for a moment while the page is built (a style
// comment of 50,000 words once held some 390 MB, 2 MB of white space an
// element per byte, a sheet of 100,000 selectors 70 MB and 73 MB at its
// highest, a 30-deep rule over a 1,000-deep tree 467 MB, 60 values of 1 MB
// set by script over 600 MB and 10,000 text shadows 557 MB).
TEST(HostedHostileWidget, HostilePagesStayLeanWhileTheNeighbourAnswers) {
    struct Case {
        const char* what;
        std::string html;
        const char* stopped_with;  // null: the widget lives on
        // False where the highest sample may pass the bound while the page
        // is built (the figure is printed). 5,000 floats once held 70 MB at
        // their highest, each with a computed style of its own and its boxes
        // held twice over while they were made; 10,000 floats 86 MB, each
        // element charged less than half of what it held, and later 68 MB:
        // each box kept its own copy of the 45 user-agent rules it matched,
        // the refused build was still styled and given boxes, and the spare
        // chunks of the batch's parse stayed.
        bool highest_bounded = true;
        // Another diagnostic that stops the page as well, where its size is
        // at the edge of a limit.
        const char* or_stopped_with = nullptr;
    };
    const char* const kMemory = "renderer memory: the page needs more than 32 MB";
    const Case cases[] = {
        {"50,000 words in a style comment",
         "<style>/* " + repeat("word ", 50000) + "*/</style><p>x</p>", nullptr},
        {"2 MB of white space between boxes",
         "<div>a</div>" + std::string(2 << 20, ' ') + "<div>b</div>", nullptr},
        {"100,000 selectors", "<style>" + selectors(100000) + "{color:red}</style><p>x</p>",
         kMemory},
        // The fixture bundle takes only elements with an id from the page's
        // markup: text and other elements come from the widget's script.
        {"50,000 words shown", words_set_by_script(""), kMemory},
        {"50,000 hidden words", words_set_by_script(" style=\"display:none\""), kMemory},
        // Placed in a few steps each, 5,000 floats lay out within the
        // layout's limit (their placement was once quadratic and stopped).
        {"5,000 floats", floats_made_by_script(5000), nullptr},
        // Broken over lines, each a round trip to the client or more (it
        // once took 29,000 of them, for seconds).
        {"a word of 1,000,000 letters", long_word_set_by_script(1000000), "layout limit"},
        // Charged what they hold, 10,000 boxes pass the renderer's memory
        // on 64-bit; on 32-bit, where each is charged some 2.5 KB, they fit
        // and are laid out.
        {"10,000 floats", floats_made_by_script(10000), sizeof(void*) == 8 ? kMemory : nullptr},
        {"a 30-deep rule over a 1,000-deep tree", deep_tree_under_a_deep_rule(1000, 30), nullptr},
        // Once stopped, these once held 26 to 105 MB: the values in the
        // stopped tree, the batches the script still sent, and the freed
        // blocks the threads' heaps kept; and 80 to 230 MB at their highest,
        // as the tree took values faster than the document was charged for
        // them and the batches waited uncharged.
        {"60 attribute values of 1 MB", megabyte_values_set_by_script(60, "data-v"), kMemory},
        {"60 style texts of 1 MB", megabyte_values_set_by_script(60, "style"), kMemory},
        {"10,000 text shadows", text_shadows_set_by_script(10000), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostingStream h;
        h.open(kNeighbour, kNeighbourPage);
        ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
        EXPECT_EQ(h.ask(kNeighbour, 1, "1+1"), "2");
        const uint64_t idle = h.resident();
        const auto opened = std::chrono::steady_clock::now();
        h.open(kHostile, c.html);
        h.ticked = {kHostile};
        if (c.stopped_with != nullptr) {
            // A sanitizer build runs the page's script several times slower,
            // so the script's own CPU limit may stop a page that makes
            // thousands of elements before the renderer's limit does: the
            // widget is stopped with a diagnostic either way.
            EXPECT_TRUE(h.tapping_until(kNeighbour, [&] {
                return h.said(kHostile, c.stopped_with) ||
                       (c.or_stopped_with != nullptr && h.said(kHostile, c.or_stopped_with)) ||
                       (kHostedHostileSanitized && h.said(kHostile, "CPU limit exceeded"));
            }));
            // The widget is stopped as a whole: its runtime ends and the
            // client hears why. Its threads are released and what they held
            // given back just after that (the neighbour is tapped meanwhile).
            EXPECT_TRUE(h.tapping_until(kNeighbour, [&] { return h.ended.contains(kHostile); }));
            const auto ended = std::chrono::steady_clock::now();
            EXPECT_TRUE(h.tapping_until(kNeighbour, [&] {
                return std::chrono::steady_clock::now() - ended > std::chrono::milliseconds(500);
            }));
        } else {
            ASSERT_TRUE(h.tapping_until(
                kNeighbour, [&] { return h.loaded[kHostile] || h.ended.contains(kHostile); }));
            EXPECT_FALSE(h.ended.contains(kHostile)) << h.ended[kHostile];
            EXPECT_EQ(h.ask(kHostile, 3, "1+1"), "2");
        }
        const auto settled = std::chrono::steady_clock::now() - opened;
        int more = 3;
        ASSERT_TRUE(h.tapping_until(kNeighbour, [&] { return more-- == 0; }));
        const uint64_t now = h.resident();
        const uint64_t above = now - std::min(idle, now);
        const uint64_t peak = h.peak - std::min(idle, h.peak);
        std::printf(
            "%s: settled after %lld ms, %lld taps, slowest %lld ms, resident %llu kB "
            "above idle (highest %llu kB)\n",
            c.what,
            (long long)std::chrono::duration_cast<std::chrono::milliseconds>(settled).count(),
            (long long)h.taps, (long long)h.slowest.count(), (unsigned long long)(above >> 10),
            (unsigned long long)(peak >> 10));
        for (const std::string& d : h.diagnostics[kHostile])
            std::printf("  heard: %s\n", d.c_str());
        if (h.ended.contains(kHostile)) std::printf("  ended: %s\n", h.ended[kHostile].c_str());
        EXPECT_LT(h.slowest, kHostedHostileTapBound);
        if (!kHostedHostileSanitized) {
            EXPECT_LT(above, kResidentBound);
        }
        if (!kHostedHostileSanitized && c.highest_bounded) {
            EXPECT_LT(peak, kResidentBound);
        }
        EXPECT_FALSE(h.ended.contains(kNeighbour));
    }
}

// Opens `runtime` with a sheet of 90,000 class names of its own, waits while
// the neighbour is tapped until the widget's limits stop it, closes it when
// `close` says so, and 500 ms later (after a closed widget's threads have
// ended) adds the helper's resident size to `resident`.
void stop_a_widget_of_names(HostingStream& h, uint32_t runtime, const std::string& prefix,
                            bool close, std::vector<uint64_t>& resident) {
    h.open(runtime, "<style>" + selectors(90000, prefix) + "{color:red}</style><p>x</p>");
    h.ticked = {runtime};
    ASSERT_TRUE(h.tapping_until(kNeighbour, [&] { return h.ended.contains(runtime); }));
    EXPECT_TRUE(h.said(runtime, "renderer memory") || h.said(runtime, "name limit"))
        << h.ended[runtime];
    if (close) {
        h.s.client.close(runtime);
        h.loaded.erase(runtime);
    }
    if (close) {
        // A loaded machine may take its time over the widget's threads;
        // what they held is given back as they end.
        auto only_the_neighbours = [&] {
            for (const char* thread : {"mwidget-host", "widget.sandbox", "widget.validato"})
                if (threads_named(h.s.helper.pid(), thread) != 1) return false;
            return true;
        };
        const auto closed = std::chrono::steady_clock::now();
        ASSERT_TRUE(h.tapping_until(kNeighbour, [&] {
            return only_the_neighbours() ||
                   std::chrono::steady_clock::now() - closed > std::chrono::seconds(20);
        }));
        EXPECT_TRUE(only_the_neighbours());
    }
    const auto ended = std::chrono::steady_clock::now();
    ASSERT_TRUE(h.tapping_until(kNeighbour, [&] {
        return std::chrono::steady_clock::now() - ended > std::chrono::milliseconds(500);
    }));
    resident.push_back(h.resident());
}

// Widgets one after another, each with a sheet of 90,000 class names of its
// own: few enough selectors for the sheet to be read, its names interned,
// before the memory it takes stops the widget. The client closes each ended
// widget, and its names go with it: the helper holds no more after the
// fourth than after the first (each once kept some 10 MB of names for the
// life of the process).
TEST(HostedHostileWidget, NamesOfStoppedWidgetsDoNotOutliveThem) {
    constexpr uint32_t kWidgets = 4;
    HostingStream h;
    h.open(kNeighbour, kNeighbourPage);
    ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
    std::vector<uint64_t> after;
    for (uint32_t i = 0; i < kWidgets; ++i) {
        SCOPED_TRACE(i);
        // The client closes the ended widget; what it held is given back
        // just after that.
        ASSERT_NO_FATAL_FAILURE(
            stop_a_widget_of_names(h, 10 + i, "w" + std::to_string(i), true, after));
        std::printf("after widget %u: resident %llu kB\n", i + 1,
                    (unsigned long long)(after.back() >> 10));
    }
    const uint64_t grown = after.back() - std::min(after.front(), after.back());
    std::printf("grown from the first widget to the last: %llu kB\n",
                (unsigned long long)(grown >> 10));
    EXPECT_FALSE(h.ended.contains(kNeighbour));
    if (!kHostedHostileSanitized) {
        // Less than one widget's names.
        EXPECT_LT(grown, 6ull << 20);
    }
}

// Widgets stopped by their limits and left open: the client has heard why,
// but it has not closed them yet. What a stopped widget still answers (the
// frozen page, a query's "no runtime", a tap that raises nothing) needs
// little, and each gives the rest back at the stop: four such widgets once
// held some 28 MB each until their close.
TEST(HostedHostileWidget, StoppedWidgetsLeftOpenGiveTheirPagesBack) {
    constexpr uint32_t kWidgets = 4;
    HostingStream h;
    h.open(kNeighbour, kNeighbourPage);
    ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
    const uint64_t idle = h.resident();
    std::vector<uint64_t> after;
    for (uint32_t i = 0; i < kWidgets; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(
            stop_a_widget_of_names(h, 10 + i, "o" + std::to_string(i), false, after));
        std::printf("stopped widget %u left open: resident %llu kB above idle\n", i + 1,
                    (unsigned long long)((after.back() - std::min(idle, after.back())) >> 10));
    }
    // The stopped widgets still answer a query: their runtime is gone.
    for (uint32_t i = 0; i < kWidgets; ++i)
        EXPECT_EQ(h.ask(10 + i, 100 + i, "1+1"), "ERROR no runtime");
    EXPECT_EQ(h.ask(kNeighbour, 300, "1+1"), "2");
    const uint64_t grown = after.back() - std::min(after.front(), after.back());
    std::printf("grown from the first stopped widget to the last: %llu kB (%llu kB each)\n",
                (unsigned long long)(grown >> 10),
                (unsigned long long)(grown / (kWidgets - 1) >> 10));
    EXPECT_FALSE(h.ended.contains(kNeighbour));
    for (uint32_t i = 0; i < kWidgets; ++i) h.s.client.close(10 + i);
    if (!kHostedHostileSanitized) {
        // What a widget costs open (about 1 MB) and its stopped script
        // heap, well under one widget's names (about 9 MB).
        EXPECT_LT(grown / (kWidgets - 1), 5ull << 20);
    }
}

// A canvas's pixels asked by a widget's script come whole and in order
// through the renderer's answer, the host thread and the engine: 16 MB of
// bytes from the client as 22 MB of Base64, past every room the texts and
// values on the way make ahead.
TEST(HostedHostileWidget, ALargeImageAnswerReachesTheScriptWhole) {
    HostingStream h;
    std::string pixels(2048 * 2048 * 4, '\0');
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = char((i * 7 + i / 4096) & 0xFF);
    h.fonts.pixels = pixels;
    h.s.client.create(kHostile);
    h.s.client.send(
        FrameBytes(kHostile, 33)
            .text(
                "<script>document.__ops([{op: 'el', id: 1000, tag: 'canvas', attrs: "
                "[['width', '2048'], ['height', '2048']]}, {op: 'ins', id: 1000, parent: 1}, {op: "
                "'canvas', id: 1000, cmds: [['c', 'fillRect', 0, 0, 1, 1]]}]);"
                "</script>")
            .text(
                sandbox::engine::testing::session_config(1000, R"(,"memoryLimitBytes":134217728)"))
            .text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
    h.s.client.send(FrameBytes(kHostile, 35).text(open_control(1)));
    ASSERT_TRUE(h.until([&] { return h.loaded[kHostile]; }));
    // The script answers the answer's text, the byte count and a check of
    // every 997th byte against the client's pattern.
    const std::optional<std::string> answer = h.ask(
        kHostile, 1,
        "(function () { var a = MarvolenWidget.query(JSON.stringify({kind: 'rect', q: "
        "'imageData', id: 1000, x: 0, y: 0, w: 2048, h: 2048})); var b = new "
        "Uint8Array(MarvolenWidget.binary()); var wrong = 0; for (var i = 0; i < b.length; i "
        "+= 997) if (b[i] !== ((i * 7 + Math.floor(i / 4096)) & 255)) wrong++; return a + ' ' "
        "+ b.length + ' ' + wrong + ' ' + MarvolenWidget.binary(); })()");
    EXPECT_EQ(answer, R"({"width":2048,"height":2048} 16777216 0 null)");
    ASSERT_EQ(h.fonts.pixel_requests.size(), 1u);
    EXPECT_EQ(h.fonts.pixel_requests[0][3], 2048);
}

// A flood of probe queries is answered query by query, and the answering
// widget is never ended for its memory (each query once kept its script).
TEST(HostedHostileWidget, AProbeFloodIsAnsweredWithoutEndingTheWidget) {
    HostingStream h;
    h.open(kNeighbour, kNeighbourPage);
    ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
    constexpr int64_t kQueries = 20000;
    for (int64_t q = 1; q <= kQueries; ++q) {
        h.s.client.send(FrameBytes(kNeighbour, 18).integer(q).text("1+1"));
        // A window of queries in flight, so that the pipe never fills.
        if (q % 100 == 0) {
            ASSERT_TRUE(h.until([&] { return h.answers.size() >= size_t(q - 100); }));
        }
    }
    ASSERT_TRUE(h.until(
        [&] { return h.answers.size() == size_t(kQueries) || h.ended.contains(kNeighbour); }));
    EXPECT_FALSE(h.ended.contains(kNeighbour)) << h.ended[kNeighbour];
    for (const auto& [q, answer] : h.answers) ASSERT_EQ(answer, "2") << "query " << q;
    h.tap(kNeighbour, kQueries + 1, 1);
}

// What one more widget costs the helper, on a hosting stream and on a
// normal one: a hosted widget runs its script, its validator and its host
// thread (three threads, and a script engine each for the script and the
// validator), a normal one its script thread alone; both give their
// threads back when closed. The resident growth per widget is printed.
TEST(HostedWidgetCost, AHostedWidgetTakesThreeThreadsANormalOneOne) {
    constexpr int kWidgets = 10;
    struct Count {
        const char* thread;
        int per_hosted;
        int per_normal;
    };
    // The system keeps the first 15 bytes of a thread's name.
    const Count counts[] = {
        {"mwidget-host", 1, 0}, {"widget.sandbox", 1, 1}, {"widget.validato", 1, 0}};
    auto all_loaded = [](std::map<uint32_t, bool>& loaded) {
        for (uint32_t i = 0; i < kWidgets; ++i)
            if (!loaded[10 + i]) return false;
        return true;
    };
    double hosted_mb = 0;
    {
        HostingStream h;
        h.open(kNeighbour, kNeighbourPage);
        ASSERT_TRUE(h.until([&] { return h.loaded[kNeighbour]; }));
        const uint64_t before = h.resident();
        for (uint32_t i = 0; i < kWidgets; ++i) h.open(10 + i, kNeighbourPage);
        ASSERT_TRUE(h.until([&] { return all_loaded(h.loaded); }));
        hosted_mb = double(h.resident() - std::min(before, h.resident())) / kWidgets / 1048576.0;
        for (const Count& c : counts)
            EXPECT_EQ(threads_named(h.s.helper.pid(), c.thread), (kWidgets + 1) * c.per_hosted)
                << c.thread;
        for (uint32_t i = 0; i < kWidgets; ++i) {
            h.loaded.erase(10 + i);
            h.s.client.close(10 + i);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto only_the_neighbours = [&] {
            for (const Count& c : counts)
                if (threads_named(h.s.helper.pid(), c.thread) != c.per_hosted) return false;
            return true;
        };
        while (!only_the_neighbours() && std::chrono::steady_clock::now() < deadline)
            h.pump(std::chrono::milliseconds(10));
        for (const Count& c : counts)
            EXPECT_EQ(threads_named(h.s.helper.pid(), c.thread), c.per_hosted) << c.thread;
    }
    Session s;
    hello_with_fixture(s);
    std::map<uint32_t, bool> loaded;
    auto open = [&](uint32_t runtime) {
        s.client.create(runtime);
        s.client.open(runtime, kConfig, page("var taps = 0;"));
    };
    auto pump_until = [&](auto done) {
        while (!done()) {
            std::optional<ClientFrame> f = s.client.next();
            if (!f) return false;
            if (f->kind == 84) loaded[f->runtime] = true;
        }
        return true;
    };
    open(kNeighbour);
    ASSERT_TRUE(pump_until([&] { return loaded[kNeighbour]; }));
    const uint64_t before = resident_bytes(s.helper.pid());
    for (uint32_t i = 0; i < kWidgets; ++i) open(10 + i);
    ASSERT_TRUE(pump_until([&] { return all_loaded(loaded); }));
    const uint64_t after = resident_bytes(s.helper.pid());
    const double normal_mb = double(after - std::min(before, after)) / kWidgets / 1048576.0;
    for (const Count& c : counts)
        EXPECT_EQ(threads_named(s.helper.pid(), c.thread), (kWidgets + 1) * c.per_normal)
            << c.thread;
    std::printf("one more widget: hosted %.2f MB and 3 threads, normal %.2f MB and 1 thread\n",
                hosted_mb, normal_mb);
    s.client.close(kNeighbour);
    for (uint32_t i = 0; i < kWidgets; ++i) s.client.close(10 + i);
    end_cleanly(s);
}

}  // namespace

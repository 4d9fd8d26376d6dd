// The built helper program, started as the desktop client starts it: one end
// of the pipe as its one argument, the reference client on the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native_host/host/tests/helper_session.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/remote/frames.h"
#include "widget/remote/layers.h"
#include "widget/wire/records.h"

namespace {

using helper::testing::ClientFrame;
using helper::testing::FrameBytes;
using helper::testing::kLineEnd;
using helper::testing::TestClient;
using namespace native_host::testing;

// A line of the program's standard error.
std::string line(std::string_view text) {
    return std::string(text) + kLineEnd;
}

// The plain stream, without a renderer in the helper: the widget's DOM operations go straight to
// the client as batches of kind 68, and kind 84 reports the widget loaded.
TEST(HelperProgram, RunsAWidgetWhoseScriptSetsTextAndExitsCleanly) {
    Session s;
    hello_with_fixture(s);
    open_widget(s, 1, "document.getElementById('t').textContent = 'Hello';");
    std::vector<std::string> batches;
    // Reading up to kind 84 is enough, because the page's elements and the text its script sets
    // are both sent before the load is reported.
    for (const ClientFrame& f : until(s, 1, 84))
        if (f.kind == 68) batches.push_back(f.texts.at(0));
    // The exact JSON fixes the node numbers too: 1 is the adopted body, 2 the page's paragraph, 3
    // the text node made by the script. The paragraph travels in a batch before the text, so node
    // 2 exists by the time node 3 is inserted into it.
    EXPECT_EQ(
        batches,
        (std::vector<std::string>{
            R"([{"op":"el","id":1,"adopt":"body"},{"op":"el","id":2,"tag":"p","attrs":[["id","t"]]},{"op":"ins","id":2,"parent":1}])",
            R"([{"op":"text","id":3,"data":"Hello"},{"op":"ins","id":3,"parent":2}])"}));
    s.say("close runtime 1");
    s.client.close(1);
    end_cleanly(s);
}

// The client's Open control for a renderer: 0xFF 0x01 and the device pixel
// ratio as a little-endian double.
std::string open_control(double ratio) {
    std::string bytes = "\xFF\x01";
    uint64_t bits = std::bit_cast<uint64_t>(ratio);
    // The low byte goes first. A ratio of 1 has the bits 0x3FF0000000000000, so six zero bytes,
    // then F0 and 3F follow the two header bytes. Those zeros are the reason for push_back:
    // building the string from a C string would stop at the first of them.
    for (int i = 0; i < 8; ++i) bytes.push_back(char(bits >> (8 * i)));
    return bytes;
}

// Follows one hosted widget from the hello to the load and then judges the frames it collected.
// Here the batches travel as kind 98, after the validator, and kind 68 must not appear at all.
TEST(HelperProgram, AHostingStreamShowsAWidgetThroughItsOwnRenderer) {
    Session s;
    std::string bundle = fixture_bundle();
    std::string validator = sandbox::engine::testing::fixture_validator_bundle();
    // A fixture that could not be found comes back empty. Stopping here gives that as the reason,
    // rather than a refused hello or a widget that does not load.
    ASSERT_FALSE(bundle.empty() || validator.empty()) << "the fixture bundles are missing";
    s.say("hello of kind 32 (the fixture sandbox bundle, the fixture validator bundle)");
    s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
    s.say("create runtime 1, open it with a small widget, validated operations asked for");
    s.client.create(1);
    // Kind 33 opens the widget on a hosting stream. Its three texts are read by position: the
    // page, the session configuration, then the options for the renderer.
    s.client.send(FrameBytes(1, 33)
                      .text(page("document.getElementById('t').textContent = 'Hi';"))
                      .text(kConfig)
                      .text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
    s.say("the renderer's Open control (kind 35)");
    s.client.send(FrameBytes(1, 35).text(open_control(2)));
    // The renderer reports to the client (kind 96) once it is open; its
    // "ready" starts the widget, whose batches pass the validator (kind
    // 98) before it reports itself loaded (kind 84). Requests of the
    // renderer (kind 97: fonts and text widths for its layout) are answered
    // by a scripted client.
    std::vector<ClientFrame> frames;
    // `loaded` tells the two ways out of the loop apart: kind 84 sets it, while kind 86 (the
    // widget was stopped) or a wait that brings no frame leaves it false, and the assertion after
    // the loop reports that.
    bool loaded = false;
    document::ScriptedClient fonts;
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        frames.push_back(*f);
        // A request the scripted client has no reply for is answered with an empty text, so that
        // each request still gets its one reply of kind 36.
        if (f->kind == 97)
            s.client.send(FrameBytes(1, 36).text(fonts.request(f->texts.at(0)).value_or("")));
        if (f->kind == 86) break;
        if (f->kind == 84) {
            loaded = true;
            break;
        }
    }
    ASSERT_TRUE(loaded) << "the hosted widget never reported itself loaded";
    // Counts over the recorded frames instead of during the loop, so that the same list can also
    // show that a kind is absent.
    auto count = [&](uint8_t kind) {
        return std::count_if(frames.begin(), frames.end(),
                             [&](const ClientFrame& f) { return f.kind == kind; });
    };
    EXPECT_GE(count(96), 1) << "nothing of the renderer reached the client";
    std::vector<std::string> validated;
    for (const ClientFrame& f : frames)
        if (f.kind == 98) validated.push_back(f.texts.at(0));
    ASSERT_FALSE(validated.empty());
    // The script runs after the page's elements are made, so its text is looked for in the last
    // batch and not in the first.
    EXPECT_NE(validated.back().find(R"("data":"Hi")"), std::string::npos) << validated.back();
    EXPECT_EQ(count(68), 0) << "a hosting stream's batches go to its renderer, not as kind 68";
    s.say("close runtime 1");
    s.client.close(1);
    end_cleanly(s);
}

// Goes one step further than the load: it ticks a frame, decodes the display records inside it and
// compares them with the page's own CSS numbers.
TEST(HelperProgram, AHostedWidgetIsDrawnInTheFrameItsClientReceives) {
    Session s;
    std::string bundle = fixture_bundle();
    std::string validator = sandbox::engine::testing::fixture_validator_bundle();
    ASSERT_FALSE(bundle.empty() || validator.empty()) << "the fixture bundles are missing";
    s.say("hello of kind 32; a widget with a red box and a line of text");
    s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
    s.client.create(1);
    s.client.send(
        FrameBytes(1, 33)
            .text(
                "<div id=\"b\" style=\"position:absolute;left:10px;top:12px;width:40px;height:20px;"
                "background-color:rgb(200,10,20)\"></div>"
                "<p id=\"t\" style=\"position:absolute;left:0;top:60px;margin:0\"></p>"
                "<script>document.getElementById('t').textContent = 'Hello';</script>")
            .text(kConfig)
            .text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
    // With a device pixel ratio of 1 the numbers in the page's style can be compared directly with
    // those in the records.
    s.client.send(FrameBytes(1, 35).text(open_control(1)));
    document::ScriptedClient fonts;
    bool loaded = false;
    bool ticked = false;
    std::vector<document::DisplayRecord> records;
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        // Frames that belong to another runtime number say nothing about this widget.
        if (f->runtime != 1) continue;
        if (f->kind == 97)
            s.client.send(FrameBytes(1, 36).text(fonts.request(f->texts.at(0)).value_or("")));
        if (f->kind == 86) break;
        if (f->kind == 84) loaded = true;
        // The tick waits for the load, so that frame 7 is drawn when the script has already set
        // its text. `ticked` keeps it to one: without the flag, each later frame from the helper
        // would set off another tick.
        if (loaded && !ticked) {
            s.say("frame tick 7 (platform input kind 1)");
            s.client.send(FrameBytes(1, 35).text(frame_tick(7)));
            ticked = true;
        }
        // Kind 96 wraps the renderer's messages, and the first byte of the text is the message's
        // own kind. The two empty checks must stand before that byte is read.
        if (f->kind != 96 || f->texts.empty() || f->texts[0].empty() ||
            uint8_t(f->texts[0][0]) != remote::kFrameKind)
            continue;
        auto decoded = remote::decode_frame_message(f->texts[0], remote::RemoteCaps{});
        ASSERT_TRUE(decoded) << decoded.error();
        // The frame answers with the id of its tick. A frame with another id may have been drawn
        // before the text was there, so it is passed over.
        if (decoded->frame_id != 7) continue;
        auto block = wire::decode_display_records(decoded->block, remote::RemoteCaps{});
        ASSERT_TRUE(block) << block.error();
        // The records are moved out because `block` ends with this pass of the loop, while the
        // checks come after it.
        records = std::move(block->records);
        break;
    }
    ASSERT_TRUE(loaded) << "the hosted widget never reported itself loaded";
    ASSERT_FALSE(records.empty()) << "no frame 7 with records reached the client";
    // The box is found by its colour, since the order and number of the records are not part of
    // what is tested; nothing else in the page uses this colour.
    const auto box =
        std::find_if(records.begin(), records.end(), [](const document::DisplayRecord& d) {
            return d.kind == document::DisplayRecordKind::FillRect && d.color.r == 200 &&
                   d.color.g == 10 && d.color.b == 20;
        });
    ASSERT_NE(box, records.end()) << "the box's fill is not in the frame";
    // These are left, top, width and height straight from the box's style.
    EXPECT_FLOAT_EQ(box->rect.x, 10);
    EXPECT_FLOAT_EQ(box->rect.y, 12);
    EXPECT_FLOAT_EQ(box->rect.width, 40);
    EXPECT_FLOAT_EQ(box->rect.height, 20);
    const auto text =
        std::find_if(records.begin(), records.end(), [](const document::DisplayRecord& d) {
            return d.kind == document::DisplayRecordKind::Text && d.text == "Hello";
        });
    ASSERT_NE(text, records.end()) << "the text is not in the frame";
    EXPECT_NE(text->font, 0u);
    // The paragraph starts at top 60 with no margin, so the position of its text must lie below
    // that line.
    EXPECT_GT(text->value1, 60.0f);
    s.client.close(1);
    end_cleanly(s);
}

// On a hosting stream the client hears what the helper's renderer and
// validator tell the host: the renderer is ready (kind 99), the node count
// after a batch (kind 101), the answer to the viewport query that follows
// the load (kind 100), and each recorded diagnostic (kind 76; here the
// renderer refuses an element name the validator let through).
TEST(HelperProgram, AHostingStreamTellsItsClientTheRenderersProgressAndTheDiagnostics) {
    Session s;
    std::string bundle = fixture_bundle();
    std::string validator = sandbox::engine::testing::fixture_validator_bundle();
    ASSERT_FALSE(bundle.empty() || validator.empty()) << "the fixture bundles are missing";
    s.say("hello of kind 32; a widget with a box and an element whose name is not valid");
    s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
    s.client.create(1);
    // The second element is there to be refused: the validator accepts the name `a$b`, the
    // renderer does not. One widget thereby gives both a node count and a diagnostic from the
    // renderer.
    s.client.send(FrameBytes(1, 33)
                      .text("<div id=\"b\"></div><a$b id=\"v\"></a$b>")
                      .text(kConfig)
                      .text(R"({"theme":{"colorScheme":"light"}})"));
    s.client.send(FrameBytes(1, 35).text(open_control(1)));
    document::ScriptedClient fonts;
    // Kept in order of arrival, so the list answers both whether a kind came and which of two came
    // first.
    std::vector<uint8_t> kinds;
    std::optional<int64_t> nodes;
    std::vector<std::string> diagnostics;
    auto seen = [&](uint8_t kind) {
        return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->runtime != 1) continue;
        kinds.push_back(f->kind);
        if (f->kind == 97)
            s.client.send(FrameBytes(1, 36).text(fonts.request(f->texts.at(0)).value_or("")));
        if (f->kind == 101) nodes = f->integer;
        // `at` throws when a text is missing, so a malformed diagnostic fails the test instead of
        // reading past the end of the list.
        if (f->kind == 76) diagnostics.push_back(f->texts.at(0) + ": " + f->texts.at(1));
        if (f->kind == 86) break;
        // The loop ends only when all five things have arrived, so the test does not depend on
        // which of them is last. If one stays away, the loop ends on kind 86 or when no more
        // frames come, and the assertions below name what is missing.
        if (seen(99) && seen(100) && seen(84) && nodes &&
            std::find(diagnostics.begin(), diagnostics.end(), "renderer-violation: element name") !=
                diagnostics.end())
            break;
    }
    ASSERT_TRUE(seen(99)) << "the client never heard that the renderer is ready";
    ASSERT_TRUE(seen(84));
    ASSERT_TRUE(seen(100)) << "the client never heard the viewport query answered";
    auto at = [&](uint8_t kind) {
        // The index of the first frame of this kind. For a kind that did not come it would be the
        // length of the list and still compare as a number, which is why the `seen` assertions
        // stand before the comparisons.
        return std::find(kinds.begin(), kinds.end(), kind) - kinds.begin();
    };
    EXPECT_LT(at(99), at(84));  // the widget starts once its renderer is ready
    EXPECT_LT(at(84), at(100));
    // Checked before it is read, since an empty optional must not be dereferenced.
    ASSERT_TRUE(nodes);
    EXPECT_EQ(*nodes, 3);  // the body, the box and the refused element, as the validator counts
    // The engine's own diagnostics come as kind 76 too; the host's record
    // adds the renderer's.
    EXPECT_NE(std::find(diagnostics.begin(), diagnostics.end(), "renderer-violation: element name"),
              diagnostics.end());
    s.client.close(1);
    end_cleanly(s);
}

// Platform input kind 5 (a mouse pointer: phase 0 down, 1 move, 2 up, at
// x, y, button 0) and kind 6 (the mouse over the widget at x, y).
std::string le_bytes(uint64_t v, int n) {
    // Low byte first: le_bytes(1, 4) gives 01 00 00 00. `n` may be at most 8, because shifting a
    // 64-bit value by 64 or more is undefined.
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(char(v >> (8 * i)));
    return out;
}
std::string mouse(uint32_t phase, double x, double y) {
    // The message is 36 bytes long: 2 of header, 4 for the phase, 8 and 8 for the position, then
    // 4, 2, 4 and 4. The fields have no separators, so a change in one width moves everything
    // after it. The doubles are sent as their raw bits.
    return "\x05\x01" + le_bytes(phase, 4) + le_bytes(std::bit_cast<uint64_t>(x), 8) +
           le_bytes(std::bit_cast<uint64_t>(y), 8) + le_bytes(1, 4) + std::string("\x01\x01", 2) +
           le_bytes(0, 4) + le_bytes(0, 4);
}
std::string mouse_over(double x, double y) {
    // Shorter than the pointer message, with 26 bytes: 2 of header, 4, then 8 and 8 for the
    // position, and 4 more.
    return "\x06\x01" + le_bytes(0, 4) + le_bytes(std::bit_cast<uint64_t>(x), 8) +
           le_bytes(std::bit_cast<uint64_t>(y), 8) + le_bytes(0, 4);
}

// One widget is led through a series of inputs, and each step looks at what the client then
// receives. The steps share the widget's state and depend on their order: the textarea click, for
// example, moves the focus that the input click set.
TEST(HelperProgram, AHostedWidgetTakesFocusSelectionCursorAndResizeInput) {
    Session s;
    std::string bundle = fixture_bundle();
    std::string validator = sandbox::engine::testing::fixture_validator_bundle();
    ASSERT_FALSE(bundle.empty() || validator.empty()) << "the fixture bundles are missing";
    s.say(
        "hello of kind 32; a widget with an input, a textarea, selectable text, a link and an "
        "observed box");
    s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
    ASSERT_TRUE(s.expect(64)) << "no answer to the hello";
    s.client.create(1);
    // Takes margins, borders and padding away and pins the elements to the left edge, so that the
    // mouse coordinates below can be read off the styles.
    const std::string place = "position:absolute;left:0;margin:0;border:0;padding:0;width:100px;";
    // From top to bottom: the input at 0 to 20, the textarea at 30 to 60, the text from 70, the
    // link at 100 to 120, the observed box from 130, and from 150 a paragraph where the script
    // writes what it saw. The later clicks at y = 10, 45, 80 and 110 each land inside one of
    // these.
    s.client.send(
        FrameBytes(1, 33)
            .text("<input id=\"f\" style=\"" + place +
                  "top:0;height:20px;cursor:text\">"
                  "<textarea id=\"a\" style=\"" +
                  place +
                  "top:30px;height:30px\"></textarea>"
                  "<p id=\"t\" style=\"" +
                  place +
                  "top:70px;width:200px;user-select:text\"></p>"
                  "<a id=\"l\" href=\"#\" style=\"" +
                  place +
                  "top:100px;display:block;height:20px\"></a>"
                  "<div id=\"b\" style=\"" +
                  place +
                  "top:130px;height:10px\"></div>"
                  "<p id=\"o\" style=\"" +
                  place +
                  "top:150px\"></p>"
                  "<script>"
                  "var a = document.getElementById('a'), o = document.getElementById('o');"
                  "var b = document.getElementById('b');"
                  "document.getElementById('t').textContent = 'Hello world';"
                  "document.getElementById('l').textContent = 'link';"
                  "a.value = 'draft';"
                  "b.observeResize();"
                  "MarvolenWidget.on('event', function (text) {"
                  "  var ev = JSON.parse(text);"
                  "  if (ev.type === 'click' && ev.targetId === a.nodeId) {"
                  "    o.textContent = 'value ' + ev.value; a.blur(); b.setStyle('height', '25px');"
                  "  }"
                  "});"
                  "MarvolenWidget.on('resize', function (entries) { o.textContent = 'resize ' + "
                  "entries; });"
                  "</script>")
            .text(kConfig)
            .text(R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
    s.client.send(FrameBytes(1, 35).text(open_control(1)));
    document::ScriptedClient fonts;
    // What reached the client: the renderer's messages by kind, the
    // validated batches.
    std::vector<std::string> renderer_messages;
    std::vector<std::string> batches;
    // Both reading loops below must pass each of the widget's frames through here. A frame that
    // bypassed it could be a font request left without a reply, or a batch that the later checks
    // then miss.
    auto take = [&](const ClientFrame& f) {
        if (f.kind == 97)
            s.client.send(FrameBytes(1, 36).text(fonts.request(f.texts.at(0)).value_or("")));
        if (f.kind == 96 && !f.texts.empty()) renderer_messages.push_back(f.texts[0]);
        if (f.kind == 98 && !f.texts.empty()) batches.push_back(f.texts[0]);
    };
    bool loaded = false;
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->runtime != 1) continue;
        take(*f);
        if (f->kind == 86) break;
        if (f->kind == 84) {
            loaded = true;
            break;
        }
    }
    ASSERT_TRUE(loaded) << "the hosted widget never reported itself loaded";
    // Raised before use, so the first tick carries id 2.
    uint64_t frame_id = 1;
    // The block the client holds, against which a delta frame is rebuilt.
    std::string held_block;
    // Sends platform input, then a frame tick, and reads until that frame;
    // the records the client then shows.
    auto input = [&](const std::vector<std::string>& messages) {
        // Input goes out before the tick, so the frame that answers the tick can already show its
        // effect.
        for (const std::string& m : messages) s.client.send(FrameBytes(1, 35).text(m));
        const uint64_t id = ++frame_id;
        s.client.send(FrameBytes(1, 35).text(frame_tick(id)));
        while (auto f = s.client.next()) {
            if (f->runtime != 1) continue;
            take(*f);
            if (f->kind != 96 || f->texts.empty() || f->texts[0].empty()) continue;
            const uint8_t kind = uint8_t(f->texts[0][0]);
            if (kind != remote::kFrameKind && kind != remote::kDeltaFrameKind) continue;
            auto decoded = remote::decode_frame_message(f->texts[0], remote::RemoteCaps{});
            if (!decoded) continue;
            // A delta frame describes changes against the block the client holds; a whole frame
            // replaces that block. This happens before the id is compared, because a frame with
            // another id still moves the held block on, and the next delta is built on it.
            if (kind == remote::kDeltaFrameKind) {
                if (auto rebuilt = remote::rebuild_delta_block(*decoded, held_block))
                    held_block = std::move(*rebuilt);
            } else if (!decoded->block.empty()) {
                // An empty block in a whole frame keeps what is held, so the picture the client
                // shows stays as it was. The bytes are copied, since the frame they came in is
                // gone after this pass.
                held_block.assign(decoded->block);
            }
            if (decoded->frame_id != id) continue;
            // Decodes the held block and not the message's own, so the caller gets the full
            // picture even when the frame was a delta or had no block. A block that fails to
            // decode gives an empty list.
            auto block = wire::decode_display_records(held_block, remote::RemoteCaps{});
            return block ? std::move(block->records) : std::vector<document::DisplayRecord>{};
        }
        // Reached when the frames stop coming. The failure is recorded here and the empty list
        // lets the test go on to its other checks.
        ADD_FAILURE() << "frame " << id << " never came";
        return std::vector<document::DisplayRecord>{};
    };
    // The renderer messages of a kind (their first byte) that hold `needle`.
    auto sent = [&](uint8_t kind, std::string_view needle) {
        // These kinds are the first byte of a renderer message inside a frame of kind 96. They are
        // numbered apart from the frame kinds: 68 here is the selected text, while a frame of kind
        // 68 is a batch.
        return std::count_if(
            renderer_messages.begin(), renderer_messages.end(), [&](const std::string& m) {
                return m.size() > 2 && uint8_t(m[0]) == kind && m.find(needle) != std::string::npos;
            });
    };
    // Two frames without input bring the page to the client before the first click has to find an
    // element by its place.
    input({});
    input({});

    s.say("a click on the input: it takes the focus, and the client is told where to draw it");
    // A click is a press and a release at one point, with the mouse brought there first.
    input({mouse_over(20, 10), mouse(0, 20, 10), mouse(2, 20, 10)});
    // The message names the focused field by its node, and node 0 stands for no field. The input
    // must therefore give a message of the first form and none with node 0.
    EXPECT_GE(sent(66, R"("type":"field","node":)"), 1) << "no focused field reached the client";
    EXPECT_EQ(sent(66, R"("type":"field","node":0,)"), 0);

    s.say(
        "a click on the textarea: the script reads its value and blurs it; the box it observes "
        "grows");
    // Emptied so that the counts below belong to this click and not to the one on the input.
    renderer_messages.clear();
    // The script's handler compares the click's target with the textarea's node, writes out the
    // value, gives up the focus and sets the box's height from 10px to 25px. This one click thus
    // starts all that the next checks look for.
    input({mouse_over(20, 45), mouse(0, 20, 45), mouse(2, 20, 45)});
    auto batch_with = [&](std::string_view needle) {
        // Searches all the batches since the load, because the answer may be spread over several
        // and their number is not fixed.
        return std::any_of(batches.begin(), batches.end(), [&](const std::string& b) {
            return b.find(needle) != std::string::npos;
        });
    };
    // The script answers on its own thread: frames run until its batches
    // came back, for a bounded while.
    for (int i = 0;
         i < 500 && !(batch_with("resize [{") && sent(66, R"("type":"field","node":0,)") > 0);
         ++i) {
        // An empty input still ticks a frame and reads up to it, and that reading is what collects
        // the batches. With 500 passes and 10 ms of sleep in each, the sleeping adds up to 5
        // seconds at the most.
        input({});
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The focus and the blur leave separate messages, so both can be asked for after the event, in
    // whatever pass they came.
    EXPECT_GE(sent(66, R"("inputType":"","textarea":true)"), 1) << "the textarea was not focused";
    EXPECT_GE(sent(66, R"("type":"field","node":0,)"), 1) << "blur did not move the focus away";
    // `draft` was set by the script through `value` and comes back in the event, so this text
    // shows the way through the renderer and back.
    EXPECT_TRUE(batch_with(R"("data":"value draft")")) << "the script did not read the value";
    EXPECT_TRUE(batch_with("resize [{")) << "no resize reached the script";

    s.say("a drag over the text draws the highlight and sends the selected text");
    // The press is at the left edge and the last move at x = 199, still inside the paragraph's
    // width of 200, so the drag can take in the whole line. The returned records are those of the
    // frame after the release.
    const std::vector<document::DisplayRecord> selected =
        input({mouse_over(0, 80), mouse(0, 0, 80), mouse(1, 60, 80), mouse(1, 199, 80),
               mouse(2, 199, 80)});
    EXPECT_GE(sent(68, "Hello world"), 1) << "no selection text reached the client";
    // The highlight is recognized by the blue and alpha of its fill; no element of the page asks
    // for such a colour.
    EXPECT_TRUE(std::any_of(selected.begin(), selected.end(), [](const document::DisplayRecord& d) {
        return d.kind == document::DisplayRecordKind::FillRect && d.color.b == 236 &&
               d.color.a == 77;
    })) << "no highlight in the frame";

    s.say("the mouse over the link: the pointing hand");
    // Emptied so that a cursor sent for an earlier position cannot pass for the link's.
    renderer_messages.clear();
    input({mouse_over(20, 110)});
    EXPECT_GE(sent(67, "pointer"), 1) << "the cursor for the link did not reach the client";

    s.say("the mouse over the text field: the cursor its style names");
    renderer_messages.clear();
    // The input's style asks for `cursor:text`, so this checks a cursor named by the page, where
    // the link's came without one in its style.
    input({mouse_over(20, 10)});
    EXPECT_GE(sent(67, "text"), 1) << "the text field's cursor did not reach the client";
    s.client.close(1);
    end_cleanly(s);
}

// A bundle whose stamp does not match does not end the session. The hello is still answered; the
// widget opened afterwards gets the diagnostic and is then stopped, and the program itself exits
// cleanly.
TEST(HelperProgram, ABundleWithAnotherStampIsRefusedWithItsText) {
    Session s;
    std::string other = fixture_bundle();
    ASSERT_FALSE(other.empty());
    // Replaces the first line, where the stamp stands, up to but not including the line break, so
    // the rest of the bundle stays as it was.
    other.replace(0, other.find('\n'),
                  "/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */");
    s.client.hello(1, helper::testing::kBuild, other, kStamp, "");
    ASSERT_TRUE(s.expect(64));
    open_widget(s, 1, "document.getElementById('t').textContent = 'Hello';");
    std::vector<std::string> diagnostics;
    std::vector<ClientFrame> frames = until(s, 1, 86);
    for (const ClientFrame& f : frames)
        if (f.kind == 76) diagnostics.push_back(f.texts.at(0) + ": " + f.texts.at(1));
    // Comparing the whole list shows that the mismatch is reported once and with nothing beside
    // it. The first set of numbers comes from the stamp written above, the second from the helper.
    EXPECT_EQ(
        diagnostics,
        std::vector<std::string>{
            "bundle-mismatch: sandbox-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile "
            "1, sdk 1), this glue is widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1): the "
            "bundles and the glue must come from one release (rebuild the bundles with pnpm "
            "build:desktop)"});
    // `until` gives back the awaited frame as the last one, and kind 86 carries the reason for the
    // stop.
    EXPECT_EQ(frames.back().texts.at(0), "sandbox bundle failed to load");
    end_cleanly(s);
}

// Two widgets in one session: the first has a script that throws and must stay usable, the second
// is caught in a loop and must not hold the first one up.
TEST(HelperProgram, AScriptErrorIsReportedAndAnEndlessLoopStoppedWhileAnotherWidgetAnswers) {
    Session s;
    hello_with_fixture(s);
    open_widget(s, 1, "throw new Error('bad');");
    std::optional<ClientFrame> log;
    // Kind 84 comes even though the script threw, so a script error does not keep a widget from
    // loading. Runtime 1 is used again below.
    for (const ClientFrame& f : until(s, 1, 84))
        if (f.kind == 75) log = f;
    ASSERT_TRUE(log) << "the script error was not reported";
    EXPECT_EQ(log->texts, (std::vector<std::string>{"error", "Uncaught Error: bad"}));

    // The loop sits in a handler and not in the script's body, so the widget loads normally and
    // hangs only when the event reaches it.
    open_widget(s, 2, "MarvolenWidget.on('event', function () { for (;;) {} });");
    until(s, 2, 84);
    s.say("event to runtime 2, whose handler never returns; a query to runtime 1");
    // The event is sent before the query, so the answer of runtime 1 is asked for after runtime 2
    // has been given its endless task.
    s.client.send(FrameBytes(2, 4).text("{\"type\":\"click\"}"));
    s.client.send(FrameBytes(1, 18).integer(7).text("6*7"));
    std::optional<ClientFrame> answer, stopped;
    // The limit is one second of the handler thread's CPU time: on a loaded
    // machine under a sanitizer that can take many seconds of wall time.
    constexpr std::chrono::milliseconds kStopWait{60000};
    // The limit applies to the wait for each frame, not to the loop as a whole.
    while (auto f = s.client.next(kStopWait)) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->kind == 87 && f->runtime == 1 && !answer) {
            answer = *f;
            // The order is the point of the test: an answer that came after the stop would mean
            // that runtime 1 had to wait for the hanging handler.
            EXPECT_FALSE(stopped) << "runtime 1 answered only after runtime 2 stopped";
        }
        if (f->kind == 86 && f->runtime == 2) stopped = *f;
        // Both are awaited, since the stop of runtime 2 comes later than the answer if the
        // runtimes work independently.
        if (answer && stopped) break;
    }
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->texts.at(0), "42");
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->texts.at(0),
              "CPU limit exceeded: more than 1000 ms of continuous execution (event)");
    s.client.close(1);
    // The stopped runtime is closed like the other one, and the program must still exit cleanly.
    s.client.close(2);
    end_cleanly(s);
}

// What the script interface's calls of one widget task sent to the client,
// one line per frame, in the words of the engine's own bridge tests.
std::vector<std::string> bridge_traffic(const std::vector<ClientFrame>& frames) {
    std::vector<std::string> out;
    for (const ClientFrame& f : frames) {
        switch (f.kind) {
            case 76:
                out.push_back("diag " + f.texts.at(0) + " " + f.texts.at(1));
                break;
            case 77:
                out.push_back("call " + f.texts.at(0) + " " + f.texts.at(1));
                break;
            case 78:
                out.push_back("copy " + f.texts.at(0));
                break;
            case 79:
                out.push_back("request " + f.texts.at(0) + (f.flag ? " wallet" : ""));
                break;
            case 80:
                out.push_back("wallet " + f.texts.at(0));
                break;
            case 82:
                out.push_back("anchor " + f.texts.at(0));
                break;
            case 83:
                out.push_back(std::string("watch ") + (f.flag ? "true" : "false"));
                break;
            // Other kinds, such as the batches of DOM operations, are left out, so a case lists
            // just the effects of its calls.
            default:
                break;
        }
    }
    return out;
}

// The call policy through the built program, the fixture bundle and a real
// script context: each rule refuses its bad call with its diagnostic and
// lets the good one through to the client. The widget makes the calls of
// the event (a tap when `tap` is set, a resize for a preview) it is given.
TEST(HelperProgram, TheCallPolicyRefusesEachBadCallAndPassesTheGoodOne) {
    // Decides which frame carries the calls to the widget, and with it whether they run inside a
    // tap.
    enum class Trigger : uint8_t { event, tap, resize };
    struct Case {
        std::string what;
        std::string config;  // more of the session configuration
        Trigger trigger;
        std::string calls;  // a JSON array of [method, arguments...]
        // `sent` is what the client hears, in order; `answers` is what the widget itself is told
        // through its `bridge` event. A refusal can show up in both.
        std::vector<std::string> sent;
        std::vector<std::string> answers;
    };
    // Begins with a comma because it is added after fields that the session configuration already
    // has.
    const std::string querying = R"(,"context":{"canQuery":true,"wallet":true})";
    const std::string rejected = ": unknown method or malformed arguments";
    // The ending names the event task even for the second link of a tap, since a tap's calls run
    // in that task too; only the first call uses the tap up.
    const std::string blocked =
        " ignored: it needs a tap on the visible widget and runs in that tap's handler, one call "
        "per tap (called from the event task)";
    const std::string sign = R"({"type":"text","text":"hi"})";
    // Most rules appear as a pair, the good call and the same call with one thing wrong. A
    // malformed request or wallet call is rejected with a diagnostic alone, while a well-formed
    // one that is not allowed also gets an answer with its id, so the script can tell which call
    // failed. Of six haptics, five pass and the sixth brings the limit's diagnostic.
    const std::vector<Case> cases = {
        {"ready", querying, Trigger::event, R"([["ready"]])", {"call ready []"}, {}},
        {"ready with an argument",
         querying,
         Trigger::event,
         R"([["ready",1]])",
         {"diag bridge-rejected ready" + rejected},
         {}},
        {"an unknown method",
         querying,
         Trigger::event,
         R"([["fly"]])",
         {"diag bridge-rejected fly" + rejected},
         {}},
        {"a link after a tap",
         querying,
         Trigger::tap,
         R"([["openLink","https://example.com/a"]])",
         {R"(call openLink ["https://example.com/a"])"},
         {}},
        {"a link without a tap",
         querying,
         Trigger::event,
         R"([["openLink","https://example.com/"]])",
         {"diag activation-blocked openLink" + blocked},
         {}},
        {"a link that is not https",
         querying,
         Trigger::tap,
         R"([["openLink","http://example.com/"]])",
         {"diag bridge-rejected openLink" + rejected},
         {}},
        {"a messenger link elsewhere",
         querying,
         Trigger::tap,
         R"([["openMarvolenLink","https://example.com/"]])",
         {"diag bridge-rejected openMarvolenLink" + rejected},
         {}},
        {"two links in one tap",
         querying,
         Trigger::tap,
         R"([["openLink","https://a.com/"],["openLink","https://b.com/"]])",
         {R"(call openLink ["https://a.com/"])", "diag activation-blocked openLink" + blocked},
         {}},
        {"two links under compat",
         querying + R"(,"policy":"compat")",
         Trigger::event,
         R"([["openLink","https://a.com/"],["openLink","https://b.com/"]])",
         {R"(call openLink ["https://a.com/"])", R"(call openLink ["https://b.com/"])"},
         {}},
        {"copied text", querying, Trigger::tap, R"([["copyText","hi"]])", {"copy hi"}, {}},
        {"empty copied text",
         querying,
         Trigger::tap,
         R"([["copyText",""]])",
         {"diag bridge-rejected copyText" + rejected},
         {}},
        {"a resize anchor",
         querying,
         Trigger::event,
         R"([["setResizeAnchor","bottom"]])",
         {"anchor bottom"},
         {}},
        {"a bad resize anchor",
         querying,
         Trigger::event,
         R"([["setResizeAnchor","middle"]])",
         {"diag bridge-rejected setResizeAnchor" + rejected},
         {}},
        {"public data",
         querying,
         Trigger::event,
         R"([["watchPublicData",true]])",
         {"watch true"},
         {}},
        {"a haptic",
         querying,
         Trigger::event,
         R"([["haptic","impact","light"]])",
         {R"(call haptic ["impact","light"])"},
         {}},
        {"six haptics at once",
         querying,
         Trigger::event,
         R"([["haptic","selection"],["haptic","selection"],["haptic","selection"],)"
         R"(["haptic","selection"],["haptic","selection"],["haptic","selection"]])",
         {R"(call haptic ["selection"])", R"(call haptic ["selection"])",
          R"(call haptic ["selection"])", R"(call haptic ["selection"])",
          R"(call haptic ["selection"])",
          "diag haptic-limit haptics over 5 per burst or 10 per second, or outside a touch after a "
          "1 s series, are dropped"},
         {}},
        {"a bad haptic",
         querying,
         Trigger::event,
         R"([["haptic","impact","Light"]])",
         {"diag bridge-rejected haptic" + rejected},
         {}},
        {"a request after a tap",
         querying,
         Trigger::tap,
         R"([["request",7,"x"]])",
         {"request x"},
         {}},
        {"a request for the wallet",
         querying,
         Trigger::tap,
         R"([["request",7,"x",{"wallet":true}]])",
         {"request x wallet"},
         {}},
        {"a fractional request id",
         querying,
         Trigger::tap,
         R"([["request",1.5,"x"]])",
         {"diag bridge-rejected request" + rejected},
         {}},
        {"a request without can_query",
         "",
         Trigger::tap,
         R"([["request",7,"x"]])",
         {"diag request-blocked request refused (disabled): the server allows no requests for "
          "this message (no can_query: a widget sent without allow_queries, or a forwarded copy "
          "of one sent without fwd_allow_queries)"},
         {R"({"type":"answer","id":7,"error":"NOT_ALLOWED","reason":"disabled"})"}},
        {"a request without a tap or background",
         querying,
         Trigger::event,
         R"([["request",8,"x"]])",
         {"diag request-blocked request refused (no-activation): it needs a tap on the visible "
          "widget, one request per tap; this message allows no background requests (no "
          "background_query)"},
         {R"({"type":"answer","id":8,"error":"NOT_ALLOWED","reason":"no-activation"})"}},
        {"a wallet call after a tap",
         querying,
         Trigger::tap,
         R"([["wallet",3,"signData",)" + sign + R"(,"sign"]])",
         {R"(wallet {"id":3,"method":"signData","params":{"type":"text","text":"hi"},"label":"sign"})"},
         {}},
        {"a wallet call of another method",
         querying,
         Trigger::tap,
         R"([["wallet",3,"pay",{},"l"]])",
         {"diag bridge-rejected wallet" + rejected},
         {}},
        {"a wallet call without a wallet",
         R"(,"context":{"canQuery":true})",
         Trigger::tap,
         R"([["wallet",4,"signData",)" + sign + R"(,"l"]])",
         {"diag request-blocked wallet.signData refused (no-wallet): the client has no wallet for "
          "this user (no WidgetContext::wallet)"},
         {R"({"type":"answer","id":4,"error":"NOT_ALLOWED","reason":"no-wallet"})"}},
        {"a request in a preview",
         R"(,"context":{"canQuery":true,"preview":true})",
         Trigger::resize,
         R"([["request",9,"x"]])",
         {"diag preview-blocked request ignored: a preview (an inline result not sent yet) takes "
          "no actions"},
         {R"({"type":"answer","id":9,"error":"NOT_ALLOWED","reason":"preview"})"}},
        {"an anchor in a preview",
         R"(,"context":{"canQuery":true,"preview":true})",
         Trigger::resize,
         R"([["setResizeAnchor","top"]])",
         {"anchor top"},
         {}},
    };
    // The widget has no calls of its own: it parses the text it is given and applies each entry to
    // `MarvolenWidget.call`, method first. The same function serves events and resizes. What comes
    // back on `bridge` is written into the element `t`, where `shown_answers` finds it.
    const std::string widget =
        "function run(calls) { JSON.parse(calls).forEach(function (c) {"
        " MarvolenWidget.call.apply(null, c); }); }"
        "MarvolenWidget.on('event', run); MarvolenWidget.on('resize', run);"
        "MarvolenWidget.on('bridge', function (a) { document.getElementById('t').textContent = a; "
        "});";
    // One helper process serves all the cases, with a runtime number of its own for each, so what
    // a case leaves behind in its widget does not reach the next.
    Session s;
    hello_with_fixture(s);
    uint32_t runtime = 0;
    for (const Case& c : cases) {
        // Adds the case's name to failures reported inside the helper functions as well, which
        // know nothing of the case.
        SCOPED_TRACE(c.what);
        ++runtime;
        s.say("create and open runtime " + std::to_string(runtime) + " (" + c.what + ")");
        s.client.create(runtime);
        s.client.open(runtime, sandbox::engine::testing::session_config(1000, c.config),
                      page(widget));
        // The widget must be loaded first, because its handlers are set by the script that runs
        // during the load.
        until(s, runtime, 84);
        s.say("the calls " + c.calls);
        // Kind 5 is the tap and carries an extra integer. Kinds 4 and 8, the plain event and the
        // resize, carry the text alone. The text is the list of calls in all three.
        if (c.trigger == Trigger::tap)
            s.client.send(FrameBytes(runtime, 5).text(c.calls).integer(5));
        else
            s.client.send(FrameBytes(runtime, c.trigger == Trigger::event ? 4 : 8).text(c.calls));
        std::vector<ClientFrame> frames = until(s, runtime, 67);
        // A refusal's answer runs as a task of its own: a query after it
        // returns once it has run.
        s.client.send(FrameBytes(runtime, 18).integer(1).text("1"));
        std::vector<ClientFrame> more = until(s, runtime, 87);
        // Joined in order of arrival, so that both checks look at the calls' own task and at what
        // followed it.
        frames.insert(frames.end(), more.begin(), more.end());
        EXPECT_EQ(bridge_traffic(frames), c.sent);
        EXPECT_EQ(shown_answers(frames), c.answers);
        s.client.close(runtime);
    }
    end_cleanly(s);
}

// The texts the widget wrote into its element until one contains `last`.
std::vector<std::string> texts_until(Session& s, uint32_t runtime, std::string_view last) {
    std::vector<std::string> out;
    for (;;) {
        std::vector<std::string> shown = shown_answers(until(s, runtime, 68));
        // A batch without a text is normal and the loop goes on. If nothing came and the test has
        // already failed, waiting again could go on forever, so what was gathered is returned.
        if (shown.empty() && ::testing::Test::HasFailure()) return out;
        out.insert(out.end(), shown.begin(), shown.end());
        // Only the newest text of a batch is searched, which suits a widget that writes its whole
        // list again each time.
        if (!shown.empty() && shown.back().find(last) != std::string::npos) return out;
    }
}

// Timers through the built program: they fire in deadline order, a timer
// armed by a timer's callback joins that order, a cleared one never fires,
// and one past the session's maxTimers is refused with its diagnostic.
TEST(HelperProgram, TimersFireInDeadlineOrderAndTheirLimitIsReported) {
    Session s;
    hello_with_fixture(s);
    // The timers are armed out of order: 600, 5, 20, 300 and 800 ms. The one at 5 ms is cleared
    // before it is due, and the one at 20 ms arms another with no delay, which must run before the
    // one at 300. `note` rewrites the full list each time, so the last text alone shows the whole
    // order.
    open_widget(s, 1,
                "var order = [];"
                "function note(x) { order.push(x); document.getElementById('t').textContent = "
                "order.join(' '); }"
                "setTimeout(function () { note('third'); }, 600);"
                "var gone = setTimeout(function () { note('cleared'); }, 5);"
                "setTimeout(function () { note('first'); setTimeout(function () { note('nested'); "
                "}, 0); }, 20);"
                "setTimeout(function () { note('second'); }, 300);"
                "clearTimeout(gone);"
                "setTimeout(function () { note('end'); }, 800);");
    until(s, 1, 84);
    std::vector<std::string> shown = texts_until(s, 1, "end");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "first nested second third end");
    s.client.close(1);

    s.say("create and open runtime 2 with maxTimers 2 and three timers");
    s.client.create(2);
    // The third timer is one over the limit of 2. All are due after 50 seconds, so none fires and
    // frees a place while the test runs.
    s.client.open(2, sandbox::engine::testing::session_config(1000, R"(,"maxTimers":2)"),
                  page("setTimeout(function () {}, 50000); setTimeout(function () {}, 50000);"
                       "setTimeout(function () {}, 50000);"));
    std::vector<std::string> diagnostics;
    // Diagnostics named `boot` are left out, as they are not about timers and would upset the
    // exact comparison.
    for (const ClientFrame& f : until(s, 2, 84))
        if (f.kind == 76 && f.texts.at(0) != "boot")
            diagnostics.push_back(f.texts.at(0) + ": " + f.texts.at(1));
    EXPECT_EQ(diagnostics,
              std::vector<std::string>{"timer-limit-enforced: engine refused a timer beyond "
                                       "maxTimers=2; the shim did not stop it"});
    s.client.close(2);
    end_cleanly(s);
}

// A widget's query travels to the client, which answers it; the widget
// reads the answer in the same task.
TEST(HelperProgram, AQueryIsAnsweredByTheClientWhileTheScriptWaits) {
    Session s;
    hello_with_fixture(s);
    open_widget(s, 1,
                "document.getElementById('t').textContent = 'got ' + "
                "MarvolenWidget.query('{\"q\":\"width\"}');");
    std::optional<ClientFrame> query;
    // Reads for the query itself and not for the load: kind 84 cannot come before the reply is
    // sent, because the script that asks is part of the load.
    while (auto f = s.client.next()) {
        std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
        if (f->runtime == 1 && f->kind == 69) {
            query = *f;
            break;
        }
    }
    ASSERT_TRUE(query) << "no query reached the client";
    EXPECT_EQ(query->texts.at(0), R"({"q":"width"})");
    s.say("answer the query");
    s.client.send(FrameBytes(1, 19).text("360").flag(0).text(""));
    std::vector<std::string> shown = shown_answers(until(s, 1, 84));
    // The one text shows that the call returned the client's reply to the same line of script that
    // asked.
    EXPECT_EQ(shown, std::vector<std::string>{"got 360"});
    s.client.close(1);
    end_cleanly(s);
}

TEST(HelperProgram, ClientClosingBetweenFramesEndsQuietly) {
    Session s;
    s.client.hello();
    ASSERT_TRUE(s.client.next_of(64));
    s.client.create(1);
    // The client stops sending at a frame's end, with runtime 1 created but neither opened nor
    // closed. This counts as a normal end: exit code 0 and nothing printed.
    s.client.finish_sending();
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 0);
    EXPECT_EQ(exit->error_output, "");
}

TEST(HelperProgram, RefusedHelloIsPrintedAndExitsWithOne) {
    Session s;
    // A build other than `kBuild` makes the helper refuse the hello. The program then ends by
    // itself, and its message must name the build it was given.
    s.client.hello(1, "7005004");
    auto exit = s.helper.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    EXPECT_TRUE(exit->error_output.starts_with("Widget helper: ")) << exit->error_output;
    EXPECT_NE(exit->error_output.find("7005004"), std::string::npos) << exit->error_output;
    EXPECT_TRUE(exit->error_output.ends_with("\n"));
}

TEST(HelperProgram, UnconfinedProcessRefusesTheSession) {
    using Confinement = HelperProcess::Confinement;
    struct Case {
        const char* what;
        // Points to the one part of the confinement that the case takes away, so that a single
        // loop can switch off a different part each time.
        bool Confinement::*piece;
        std::string error;
        bool wine_only = false;  // the text is what Wine answers
    };
    const Case cases[] = {
#ifdef _WIN32
        // Windows reports that there is no job at all.
        {"job", &Confinement::dies_with_launcher, "the process is not in a job"},
        {"child processes", &Confinement::no_new_privileges, "the mitigation policy 13 reads 0x0"},
        // Wine answers every mitigation policy with nothing set.
        {"mitigations", &Confinement::mitigations, "the mitigation policy 0 reads 0x0", true},
        // Under Wine the launcher's own token is the administrator's, of
        // high integrity, and Wine has no query of a token's capabilities.
        {"token", &Confinement::restricted_token, "the token's integrity 0x3000 is not Low", true},
        {"AppContainer", &Confinement::app_container, "GetTokenInformation failed: error 1", true},
#else
        {"job", &Confinement::dies_with_launcher, "the job's limits are 0x408 for 1 processes"},
        {"child processes", &Confinement::no_new_privileges, "the mitigation policy 13 reads 0x0"},
#endif
    };
    for (const Case& c : cases) {
        // What Wine reports differs from Windows, so these texts can be expected only there;
        // elsewhere the case is skipped.
        if (c.wine_only && !helper::testing::running_on_wine()) continue;
        Confinement confinement;
        // The other parts keep their defaults, so the message must come from the missing one.
        confinement.*c.piece = false;
        Session s(confinement);
        // A good hello is sent all the same. The exit code and the text then show that the refusal
        // is due to the confinement and not to the handshake.
        s.client.hello();
        auto exit = s.helper.wait();
        ASSERT_TRUE(exit) << c.what;
        EXPECT_EQ(exit->code, 1) << c.what;
        // The whole output is compared, so a second message would fail the case too.
        EXPECT_EQ(exit->error_output,
                  "Widget helper: the widget helper is not sandboxed: " + c.error + kLineEnd)
            << c.what;
    }
}

TEST(HelperProgram, WrongArgumentsAreRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    // The argument must be a plain decimal number: a leading zero, a letter or a sign is refused.
    // 4294967296 is 2^32, one more than 32 bits can hold. An empty argument still counts as one,
    // so it gets the channel's message, while none at all or two get the message about the
    // arguments.
    const Case cases[] = {
        {{}, line("Widget helper: unexpected arguments")},
        {{"5", "6"}, line("Widget helper: unexpected arguments")},
        {{"0"}, line("Widget helper: the channel could not be adopted")},
        {{"01"}, line("Widget helper: the channel could not be adopted")},
        {{"12a"}, line("Widget helper: the channel could not be adopted")},
        {{"-5"}, line("Widget helper: the channel could not be adopted")},
        {{"4294967296"}, line("Widget helper: the channel could not be adopted")},
        {{""}, line("Widget helper: the channel could not be adopted")},
    };
    for (const Case& c : cases) {
        // Serves the failure messages only; the check for an empty list must come before the first
        // argument is read.
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments[0];
        HelperProcess helper = launch(c.arguments);
        auto exit = helper.wait();
        ASSERT_TRUE(exit) << shown;
        EXPECT_EQ(exit->code, 1) << shown;
        EXPECT_EQ(exit->error_output, c.error) << shown;
    }
}

TEST(HelperProgram, HandleThatIsNoByteStreamIsRefused) {
    const helper::testing::PipeEnd other = helper::testing::open_non_stream();
    // The number is well formed and the handle is passed on to the program, so what is left to
    // refuse is the kind of the handle. The message is the same as for a number that cannot be
    // used.
    HelperProcess helper = launch({std::to_string(other)}, other);
    // The test gives up its own end once the program has been started with it.
    helper::testing::pipe_close(other);
    auto exit = helper.wait();
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->code, 1);
    EXPECT_EQ(exit->error_output, line("Widget helper: the channel could not be adopted"));
}

// --- layers on a hosting stream

// A hosted widget of the given page, opened with its renderer and loaded;
// the frames up to the load are dropped.
struct HostedWidget {
    // The constructor leads the widget up to its load, `take` reads and sorts frames, `frame`
    // ticks and waits on top of it, and the destructor ends the session.
    Session s;
    document::ScriptedClient fonts;
    std::vector<remote::LayersMessage> layers;  // every message 74, in order
    // Gathered without regard to kind, so a test can look for a word without knowing which frame
    // brings it.
    std::vector<std::string> texts;             // every text of every frame

    explicit HostedWidget(const std::string& html) {
        std::string bundle = fixture_bundle();
        std::string validator = sandbox::engine::testing::fixture_validator_bundle();
        if (bundle.empty() || validator.empty()) {
            // The ASSERT macros return from the function they stand in and cannot be used in a
            // constructor. The failure is recorded here instead, and the test's body still runs.
            ADD_FAILURE() << "the fixture bundles are missing";
            return;
        }
        s.client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
        if (!s.expect(64)) ADD_FAILURE() << "no answer to the hello";
        s.client.create(1);
        s.client.send(FrameBytes(1, 33).text(html).text(kConfig).text(
            R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
        s.client.send(FrameBytes(1, 35).text(open_control(1)));
        // A stop and a silent helper both lead to the failure after the loop; only kind 84 returns
        // before it.
        while (auto f = take()) {
            if (f->kind == 84) return;
            if (f->kind == 86) break;
        }
        ADD_FAILURE() << "the hosted widget never reported itself loaded";
    }
    // The next frame of runtime 1, with font requests answered and layer
    // messages kept.
    std::optional<ClientFrame> take(
        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        // The timeout counts anew for each frame, also after one of another runtime has been
        // skipped.
        while (auto f = s.client.next(timeout)) {
            std::printf("helper -> client: %s\n", helper::testing::describe(*f).c_str());
            if (f->runtime != 1) continue;
            if (f->kind == 97)
                s.client.send(FrameBytes(1, 36).text(fonts.request(f->texts.at(0)).value_or("")));
            for (const std::string& t : f->texts) texts.push_back(t);
            if (f->kind == 96 && !f->texts.empty() && !f->texts[0].empty() &&
                uint8_t(f->texts[0][0]) == remote::kLayersKind) {
                auto decoded = remote::decode_layers_message(f->texts[0], remote::RemoteCaps{});
                EXPECT_TRUE(decoded) << decoded.error();
                // A layer message that cannot be decoded is recorded as a failure but not kept,
                // and its frame still goes to the caller.
                if (decoded) layers.push_back(std::move(*decoded));
            }
            return f;
        }
        return std::nullopt;
    }
    // What the client read of one frame message.
    struct Frame {
        uint8_t kind = 0;
        // Zero when the tick was answered without a new picture, which is what the tests on layers
        // expect while the client plays an animation.
        uint8_t has_content = 0;
        std::vector<document::DisplayRecord> records;  // of a whole frame (64)
    };
    // Ticks frame `id` and answers the frame message the client gets for it.
    std::optional<Frame> frame(uint64_t id) {
        s.client.send(FrameBytes(1, 35).text(frame_tick(id)));
        while (auto f = take()) {
            if (f->kind != 96 || f->texts.empty() || f->texts[0].empty()) continue;
            const uint8_t kind = uint8_t(f->texts[0][0]);
            if (kind != remote::kFrameKind && kind != remote::kDeltaFrameKind) continue;
            auto decoded = remote::decode_frame_message(f->texts[0], remote::RemoteCaps{});
            EXPECT_TRUE(decoded) << decoded.error();
            // Frames with another id are dropped here, but `take` has already kept their texts and
            // layers.
            if (!decoded || decoded->frame_id != id) continue;
            Frame out{decoded->kind, decoded->has_content, {}};
            // Records are read from whole frames only. A delta frame comes back with none, so a
            // test that looks at records first asserts the kind.
            if (kind == remote::kFrameKind && !decoded->block.empty()) {
                auto block = wire::decode_display_records(decoded->block, remote::RemoteCaps{});
                EXPECT_TRUE(block) << block.error();
                if (block) out.records = std::move(block->records);
            }
            return out;
        }
        ADD_FAILURE() << "no frame " << id << " reached the client";
        return std::nullopt;
    }
    // Each test that uses this type also checks a clean exit, after its own checks are done.
    ~HostedWidget() {
        s.client.close(1);
        end_cleanly(s);
    }
};

// The tests give each box a red value of its own, so red alone tells the boxes apart.
bool is_fill(const document::DisplayRecord& d, uint8_t red) {
    return d.kind == document::DisplayRecordKind::FillRect && d.color.r == red;
}

TEST(HelperProgram, AnAnimatedTransformGetsALayerThatTheClientPlaysWhileFramesCarryNothing) {
    HostedWidget w(
        "<style>@keyframes slide { from { transform: translateX(0px) } to { transform: "
        "translateX(200px) } }"
        "#m { animation: slide 2s linear infinite }</style>"
        "<div id=\"s\" style=\"position:absolute;left:0;top:100px;width:300px;height:20px;"
        "background-color:rgb(20,200,20)\"></div>"
        "<div id=\"m\" style=\"position:absolute;left:10px;top:10px;width:40px;height:40px;"
        "background-color:rgb(210,10,10)\"></div>");
    auto first = w.frame(7);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->kind, remote::kFrameKind);
    const std::vector<document::DisplayRecord>& base = first->records;
    // The page's frame and the layer must share the work: the still box is in the frame, the
    // moving one is missing from it and turns up in the layer's content below. Drawn in both, it
    // would be seen twice.
    EXPECT_TRUE(std::any_of(base.begin(), base.end(), [](auto& d) { return is_fill(d, 20); }))
        << "the still box is drawn in the page";
    EXPECT_TRUE(std::none_of(base.begin(), base.end(), [](auto& d) { return is_fill(d, 210); }))
        << "the animated box is left to its layer";
    ASSERT_FALSE(w.layers.empty()) << "no layer message reached the client";
    // These references point into `w.layers`, which a later call of `w.frame` can enlarge and so
    // move, and they are therefore read before the next tick.
    const remote::LayersMessage& sent = w.layers.back();
    ASSERT_EQ(sent.entries.size(), 1u);
    const remote::LayerMessageEntry& layer = sent.entries[0];
    // The values follow the style: `infinite` makes the track periodic, its length is the 2 s of
    // the animation, and its samples run from translateX(0px) to translateX(200px).
    EXPECT_EQ(layer.periodic, 1);
    EXPECT_DOUBLE_EQ(layer.segment_length, 2.0);
    ASSERT_GE(layer.samples.size(), 2u) << "the layer carries its motion track";
    EXPECT_FLOAT_EQ(layer.samples.front().e, 0);
    EXPECT_NEAR(layer.samples.back().e, 200, 0.01);
    ASSERT_TRUE(layer.has_content);
    EXPECT_TRUE(std::any_of(layer.content.begin(), layer.content.end(),
                            [](auto& d) { return is_fill(d, 210); }));

    // The client plays the track: later frames carry no records and no new
    // layer message.
    const size_t messages = w.layers.size();
    for (uint64_t id = 8; id < 11; ++id) {
        // At 200px in 2 s the box moves 6px in 60 ms. If the helper drew the motion itself, each
        // of these frames would have to carry a new picture.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        auto later = w.frame(id);
        ASSERT_TRUE(later);
        EXPECT_EQ(later->has_content, 0) << "frame " << id;
    }
    EXPECT_EQ(w.layers.size(), messages);
}

// The same split as for a transform, but within one element: its background colour stays in the
// page while the gradient moves to a layer.
TEST(HelperProgram, AGradientThatSlidesByItsBackgroundPositionIsLeftToItsLayer) {
    HostedWidget w(
        "<style>@keyframes pan { from { background-position: 0px 0px } to { background-position: "
        "120px 0px } }"
        "#g { animation: pan 3s linear infinite }</style>"
        "<div id=\"g\" style=\"position:absolute;left:0;top:0;width:200px;height:30px;"
        "background-color:rgb(40,40,40);background-image:linear-gradient(90deg, red, blue);"
        "background-repeat:no-repeat\"></div>");
    const auto gradient = [](const document::DisplayRecord& d) {
        return d.kind == document::DisplayRecordKind::LinearGradient;
    };
    auto first = w.frame(7);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->kind, remote::kFrameKind);
    EXPECT_TRUE(std::any_of(first->records.begin(), first->records.end(), [](auto& d) {
        return is_fill(d, 40);
    })) << "the background colour stays in the page";
    EXPECT_TRUE(std::none_of(first->records.begin(), first->records.end(), gradient));
    ASSERT_FALSE(w.layers.empty()) << "no layer message reached the client";
    ASSERT_EQ(w.layers.back().entries.size(), 1u);
    const remote::LayerMessageEntry& layer = w.layers.back().entries[0];
    EXPECT_DOUBLE_EQ(layer.segment_length, 3.0);
    ASSERT_GE(layer.samples.size(), 2u);
    // The last sample matches the 120px by which the keyframes move the background.
    EXPECT_NEAR(layer.samples.back().e, 120, 0.01);
    ASSERT_TRUE(layer.has_content);
    EXPECT_TRUE(std::any_of(layer.content.begin(), layer.content.end(), gradient));
    // In 60 ms the gradient moves on by 2.4px (120px in 3 s), yet the next frame must be without
    // content.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    auto later = w.frame(8);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->has_content, 0);
}

TEST(HelperProgram, BoxesThatGrowPastThePaintLimitAfterLoadStopThePaint) {
    // The 17 half-transparent boxes are made by a timer 20 ms later and not by the page, so the
    // widget loads normally and meets the limit afterwards. Each box takes two operations, one to
    // create it and one to insert it under node 1, the body.
    HostedWidget w(
        page("setTimeout(function () {"
             "  var ops = [];"
             "  for (var i = 0; i < 17; i++)"
             "    ops.push({op: 'el', id: 1000 + i, tag: 'div', attrs: [['style', 'opacity:0.5']]},"
             "             {op: 'ins', id: 1000 + i, parent: 1});"
             "  document.__ops(ops);"
             "}, 20);"));
    bool limited = false;
    // There are up to 40 ticks with 20 ms between them, which leaves at least 0.8 s for the timer
    // to run and its boxes to be painted.
    for (uint64_t id = 20; id < 60 && !limited; ++id) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The frame's content does not matter here. The call is made for the texts that `take`
        // stores while it waits.
        w.frame(id);
        for (const std::string& t : w.texts)
            limited = limited || t.find("paint-limit") != std::string::npos;
    }
    EXPECT_TRUE(limited) << "no paint-limit reached the client";
}

TEST(HelperProgram, ACanvasDrawnInATimerSendsAFrameEachDraw) {
    // The script draws four times, 60 ms apart, and each rectangle is one pixel wider than the
    // last (10, 11, 12, 13), so no draw repeats the one before.
    HostedWidget w(
        "<canvas id=\"c\" style=\"width:40px;height:40px\"></canvas><script>"
        "var n = 0; var c = document.getElementById('c').nodeId;"
        "function draw() {"
        "  document.__ops([{op: 'canvas', id: c, cmds: [['c', 'fillRect', 0, 0, 10 + n, 10]]}]);"
        "  if (++n < 4) setTimeout(draw, 60);"
        "}"
        "setTimeout(draw, 60);</script>");
    // The first frame paints the page; after it each draw asks for painting
    // and the frame after it has content.
    w.frame(29);
    int painted = 0;
    // Three painted frames out of four draws are enough. The draws take about 240 ms, while 50
    // ticks with 15 ms of sleep last at least 750 ms, and the short interval gives each draw a
    // tick of its own.
    for (uint64_t id = 30; id < 80 && painted < 3; ++id) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        auto f = w.frame(id);
        if (f && f->has_content) ++painted;
    }
    EXPECT_GE(painted, 3) << "the draws did not each bring a frame";
}

}  // namespace

// helper_demo: starts the built MarvolenWidgetHelper as the desktop client
// does and serves one widget on a hosting stream: the helper runs the
// widget's script and its renderer, lays the card out and sends frames;
// this client stand-in answers the renderer's font and text-width
// questions from DejaVu Sans through FreeType, moves the mouse over the
// button, presses and releases it, clicks into the text field, and closes.
// Every frame either way is printed in words. At the end it draws the
// widget as a person sees it and a strip of its animation, and writes
// both as PNG files.
//
//   helper_demo [OUT_FOLDER]     the pictures go to OUT_FOLDER (default: .)
//
// Exits 0 when the session went as it should.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tools/demo/widget_page.h"
#include "tools/record_raster/hosted_session.h"
#include "tools/record_raster/png.h"
#include "tools/record_raster/raster.h"
#include "tools/record_raster/real_fonts.h"

namespace {

namespace fs = std::filesystem;
using document::DisplayRecord;
using document::DisplayRecordKind;
using record_raster::HostedSession;

// The demonstration's test searches for these arrows at the start of lines, so a change to the
// wording has to be made there too.
class PrintedWatch final : public record_raster::SessionWatch {
  public:
    void client_said(const std::string& words) override {
        std::printf("client -> helper  %s\n", words.c_str());
    }
    void helper_said(const std::string& words) override {
        std::printf("helper -> client  %s\n", words.c_str());
    }
};

// The indent is as wide as the arrow prefixes, so remarks line up with the words of the frames.
void note(const std::string& what) {
    std::printf("                  %s\n", what.c_str());
}

// Leaves out alpha: 47, 111, 222 gives #2f6fde.
std::string hex(document::Rgba c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

std::string box_words(const document::Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.0f, %.0f, %.0f x %.0f px", r.x, r.y, r.width, r.height);
    return buf;
}

// The first fill of one of `colors`: how the demo finds the button.
const DisplayRecord* fill_of(const std::vector<DisplayRecord>& records,
                             std::initializer_list<document::Rgba> colors) {
    // Compares the four channels exactly, so a blended or half-faded colour does not count. The
    // pointer returned leads into `records` and is good only while that vector lives unchanged.
    for (const DisplayRecord& d : records) {
        if (d.kind != DisplayRecordKind::FillRect) continue;
        for (const document::Rgba& c : colors)
            if (d.color.r == c.r && d.color.g == c.g && d.color.b == c.b && d.color.a == c.a)
                return &d;
    }
    return nullptr;
}

// Finds `text` only within a single run, so the words searched for must not be split over two.
// Returns the first match in record order or null, and the pointer lasts as long as `records`.
const DisplayRecord* text_record(const std::vector<DisplayRecord>& records, std::string_view text) {
    for (const DisplayRecord& d : records)
        if (d.kind == DisplayRecordKind::Text && d.text.find(text) != std::string::npos) return &d;
    return nullptr;
}

// The text of the runs on one baseline, in order.
std::string line_text(const std::vector<DisplayRecord>& records, float baseline) {
    std::vector<const DisplayRecord*> runs;
    // Exact float equality is enough because the caller passes the baseline of a run taken from
    // these same records.
    for (const DisplayRecord& d : records)
        if (d.kind == DisplayRecordKind::Text && d.value1 == baseline) runs.push_back(&d);
    // value0 is the run's left edge; the order of the records need not be the order of reading.
    std::sort(runs.begin(), runs.end(), [](auto* a, auto* b) { return a->value0 < b->value0; });
    std::string line;
    for (const DisplayRecord* d : runs) {
        // Adds a space only where neither neighbour brings one: "1" and "vote so far" become "1
        // vote so far", and "1 " before "vote" gets no second space.
        if (!line.empty() && line.back() != ' ' && !d->text.starts_with(' ')) line += ' ';
        line += d->text;
    }
    while (line.ends_with(' ')) line.pop_back();
    return line;
}

// A stream that failed to open stays failed through the write, so the one test at the end covers
// both. An empty encoding counts as a failure too.
bool write_png(const fs::path& path, const record_raster::Rgba8Image& image) {
    const std::string png = record_raster::encode_png(image);
    std::ofstream file(path, std::ios::binary);
    file.write(png.data(), std::streamsize(png.size()));
    return !png.empty() && bool(file);
}

// The corner of the widget down to and right of the first layer's middle,
// with a margin, at four points of the layers' cycle, side by side.
record_raster::Rgba8Image animation_strip(const std::vector<DisplayRecord>& records,
                                          const std::vector<remote::LayerMessageEntry>& layers,
                                          const record_raster::RasterOptions& options) {
    const record_raster::RasterOptions& o = options;
    // Without a layer there is no place to crop to, and the steps show the whole picture.
    uint32_t w = o.width, h = o.height;
    if (!layers.empty()) {
        const auto& r = layers.front().rect;
        // A layer at x 20 with a width of 10 gives 20 + 5 + 40 = 65. The maximum with 0 comes
        // before the cast, because turning a negative float into an unsigned number is undefined;
        // the clamp keeps the crop inside the drawn picture.
        w = std::clamp<uint32_t>(uint32_t(std::max(0.0f, r[0] + r[2] / 2 + 40)), 1, o.width);
        h = std::clamp<uint32_t>(uint32_t(std::max(0.0f, r[1] + r[3] / 2 + 14)), 1, o.height);
    }
    constexpr uint32_t kSteps = 4;
    record_raster::Rgba8Image strip;
    strip.width = w * kSteps;
    strip.height = h;
    // Multiplied as size_t, so a large strip does not overflow 32 bits.
    strip.pixels.assign(size_t{strip.width} * strip.height * 4, 0);
    // Dividing by a double gives 0, 0.25, 0.5 and 0.75; integer division would give 0 each time.
    for (uint32_t i = 0; i < kSteps; ++i) {
        const record_raster::Rgba8Image step = record_raster::rasterize(
            record_raster::compose_layers(records, layers, i / double(kSteps)), o);
        // The two images have different row lengths, so rows are copied one by one. With w 65 and
        // a picture 360 wide, row 2 of step 1 goes from byte 2 * 360 * 4 = 2880 to byte (2 * 260 +
        // 65) * 4 = 2340.
        for (uint32_t y = 0; y < h; ++y)
            std::copy_n(&step.pixels[size_t{y} * o.width * 4], size_t{w} * 4,
                        &strip.pixels[(size_t{y} * strip.width + size_t{i} * w) * 4]);
    }
    return strip;
}

}  // namespace

int main(int argc, char** argv) {
    // Into a pipe, output would normally be held back until a large buffer fills; line buffering
    // lets each line out as it is finished.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2) {
        std::fprintf(stderr, "usage: helper_demo [OUT_FOLDER]\n");
        return 2;
    }
    const fs::path out_folder = argc == 2 ? fs::path(argv[1]) : fs::path(".");
    // Fonts and bundles are checked before the session opens, so these failures can return without
    // a session to close.
    auto fonts = record_raster::RealFonts::load(record_raster::dejavu_font_files());
    if (!fonts) {
        std::fprintf(stderr, "helper_demo: %s\n", fonts.error().c_str());
        return 1;
    }
    const record_raster::SessionStart start = demo::widget_start(MW_HELPER_PROGRAM, MW_BUNDLES);
    // An empty bundle is the sign that its file could not be read.
    if (start.sandbox_bundle.empty() || start.validator_bundle.empty()) {
        std::fprintf(stderr, "helper_demo: the bundles in %s cannot be read\n", MW_BUNDLES);
        return 1;
    }
    // Declared before the session, like the start values and the fonts, so that all three outlive
    // it.
    PrintedWatch watch;
    HostedSession session(start, **fonts, watch);
    if (auto opened = session.open(); !opened) {
        note("the session did not start: " + opened.error());
        return 1;
    }
    // A check that fails from here on clears this and the run goes on, so the rest of the session
    // is still printed. Only where no further step is possible does main return at once.
    bool ok = true;
    uint64_t frame_id = 1;
    std::optional<record_raster::SessionFrame> shown;
    // Replaces `shown`, so pointers into the former frame's records are dead after a successful
    // call. The number goes up even when the request fails.
    auto next_frame = [&]() -> bool {
        auto f = session.frame(frame_id++);
        if (!f) {
            note(f.error());
            return false;
        }
        shown = std::move(*f);
        return true;
    };
    if (!next_frame()) return 1;
    // These must equal the widget's own colours, since the button is found by an exact match; the
    // hover colour prints as #174bb0.
    const document::Rgba kButton{47, 111, 222, 255}, kButtonHover{23, 75, 176, 255};
    const DisplayRecord* button = fill_of(shown->records, {kButton});
    const DisplayRecord* placeholder = text_record(shown->records, "Your name");
    if (button == nullptr || placeholder == nullptr) {
        note("the first frame has no button or no text field");
        return 1;
    }
    // A copy, because `button` points into the records that the next frame replaces, and the
    // clicks later still need the place.
    const document::Rect button_box = button->rect;
    const double bx = button_box.x + button_box.width / 2,
                 by = button_box.y + button_box.height / 2;
    // value1 is a baseline, so 5 px above it and 20 px in from the text's start lies on the line
    // of letters.
    const double fx = placeholder->value0 + 20, fy = placeholder->value1 - 5;
    note("the card is laid out " + std::to_string(shown->header.content_height) +
         " px tall; the button is drawn at " + box_words(button_box) + " in " + hex(button->color) +
         ", the text field's placeholder at " + std::to_string(int(placeholder->value0)) + ", " +
         std::to_string(int(placeholder->value1)) + " (baseline)");

    // Cuts the fraction off for printing only; the messages carry the full values.
    auto point = [](double x, double y) {
        return std::to_string(int(x)) + ", " + std::to_string(int(y));
    };
    session.send_renderer(
        record_raster::hover_message(bx, by),
        "the mouse moves over the button (platform input 6, hover) at " + point(bx, by));
    // The cursor arrives as a message of its own, so it is looked at only after the helper has had
    // time to answer the hover.
    session.settle(std::chrono::milliseconds(200));
    note("the cursor over the button: " + (session.cursor().empty()
                                               ? std::string("none reported")
                                               : "\"" + session.cursor() + "\""));
    if (session.cursor() != "pointer") ok = false;
    // `shown` still holds the look from before the hover, so the restyle can be seen only in a
    // frame asked for now.
    if (!next_frame()) return 1;
    if (const DisplayRecord* hovered = fill_of(shown->records, {kButtonHover})) {
        note("hover restyle: the button is drawn in " + hex(hovered->color) + " now (:hover), " +
             hex(kButton) + " before");
    } else {
        note("the button did not change under the mouse");
        ok = false;
    }

    // The first argument tells the phase, 0 for down and 2 for up. Both go to the same point, so
    // together they make a click on one element.
    session.send_renderer(
        record_raster::pointer_message(0, bx, by),
        "the main mouse button goes down on the button (platform input 5, pointer down) at " +
            point(bx, by));
    session.send_renderer(record_raster::pointer_message(2, bx, by),
                          "and comes up there (platform input 5, pointer up): a click");
    session.settle(std::chrono::milliseconds(300));
    if (!next_frame()) return 1;
    // The count may sit in a run of its own, so the word found here serves only to get the
    // baseline, from which the whole line is put together.
    if (const DisplayRecord* votes = text_record(shown->records, "vote")) {
        const std::string line = line_text(shown->records, votes->value1);
        note("the widget counted the click: its paragraph now reads \"" + line + "\"");
        // An exact comparison, so a click counted twice or not at all fails as well.
        if (line != "1 vote so far") ok = false;
    } else {
        ok = false;
    }
    // The pictures at the end are drawn from this state, before the text field takes the focus.
    // The copy is needed because later frames replace `shown`.
    const std::vector<DisplayRecord> voted = document::clone_records(shown->records);

    // Reports pile up over the session. Looking only from this index on keeps one that came before
    // the click from passing as its result.
    const size_t reports_before = session.reports().size();
    session.send_renderer(
        record_raster::hover_message(fx, fy),
        "the mouse moves into the text field (platform input 6, hover) at " + point(fx, fy));
    session.send_renderer(
        record_raster::pointer_message(0, fx, fy),
        "the main mouse button goes down in the text field (platform input 5, pointer down)");
    session.send_renderer(record_raster::pointer_message(2, fx, fy),
                          "and comes up there (platform input 5, pointer up)");
    session.settle(std::chrono::milliseconds(300));
    bool focused = false;
    for (size_t i = reports_before; i < session.reports().size(); ++i) {
        const std::string& r = session.reports()[i];
        // Searches the raw report text, so it counts on there being no blanks around the colons. A
        // field report for node 0 is not taken as focus.
        if (r.find("\"type\":\"field\"") != std::string::npos &&
            r.find("\"node\":0,") == std::string::npos) {
            focused = true;
            note(
                "focus report: the text field has the focus; the client draws and edits it from "
                "the "
                "field's box, style, value and selection in the report");
        }
    }
    if (!focused) {
        note("no focus report for the text field");
        ok = false;
    }
    if (!next_frame()) return 1;
    // Both are needed: messages may have come and still have left no layer behind.
    if (session.layer_messages() == 0 || session.layers().empty()) {
        note("no layer for the animated dot");
        ok = false;
    }

    // Closed before the pictures are drawn, as the exit code and the error output are known only
    // when the helper has ended.
    auto exit = session.close();
    if (!exit) {
        note(exit.error());
        return 1;
    }
    // The joined string is a temporary, but it lives until the whole printf call is done, so its
    // c_str() stays valid.
    std::printf("helper exited with code %d%s\n", exit->code,
                exit->error_output.empty() ? ", nothing on standard error"
                                           : (", standard error: " + exit->error_output).c_str());

    // The pictures: the card after the vote, with the mouse over the
    // button and the dot at the top of its pulse, and the pulse in four
    // steps side by side.
    record_raster::RasterOptions options;
    options.width = start.width;
    // Cuts the picture to the content, within the hosted height; a content height of 0 still gives
    // one row. The height comes from the last frame, the records from the one after the vote.
    options.height =
        std::min<uint32_t>(start.height, std::max<uint32_t>(1, shown->header.content_height));
    // One object serves text and images; `fonts` owns it and lives to the end of main.
    options.text = fonts->get();
    options.images = fonts->get();
    const auto layers = session.layers();
    const fs::path picture = out_folder / "demo.png";
    if (!write_png(picture, record_raster::rasterize(
                                record_raster::compose_layers(voted, layers, 0.5), options))) {
        std::fprintf(stderr, "helper_demo: cannot write %s\n", picture.string().c_str());
        return 1;
    }
    std::printf("the widget as drawn: %s (%u x %u)\n", picture.string().c_str(), options.width,
                options.height);
    const fs::path strip_file = out_folder / "demo-animation.png";
    record_raster::Rgba8Image strip = animation_strip(voted, layers, options);
    if (!write_png(strip_file, strip)) {
        std::fprintf(stderr, "helper_demo: cannot write %s\n", strip_file.string().c_str());
        return 1;
    }
    std::printf("the dot's pulse at 0, 1/4, 1/2 and 3/4 of its cycle: %s (%u x %u)\n",
                strip_file.string().c_str(), strip.width, strip.height);
    // Needs both the checks along the way and a clean exit of the helper. A failed picture has
    // already returned 1, and 2 is kept for wrong usage.
    return ok && exit->code == 0 ? 0 : 1;
}

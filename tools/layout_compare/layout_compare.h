#pragma once

// Element boxes of test pages laid out by this engine, against the boxes a
// reference browser recorded for the same pages (the golden files).
//
// A pages file holds pages as "=== name" lines each followed by the body of
// the page. A golden file holds, per page, "=== name", "viewport W [H]" (H,
// the browser's viewport height, 600 when left out) and one
// "box ID DISPLAY X Y WIDTH HEIGHT" line per element with an id, the border
// box in CSS pixels from the top left of the page. A list of known
// disagreements holds "PAGE ELEMENT REASON..." lines. Lines starting with
// '#' are comments in goldens and the list; blank lines are ignored.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace layout_compare {

struct Page {
    std::string name;
    std::string body;
};

struct LineBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

struct Box {
    std::string id;
    std::string display;  // the browser's computed display
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::vector<LineBox> lines;  // an inline box's border box on each line
};

struct Golden {
    std::string name;
    double viewport_width = 0;
    double viewport_height = 600;
    std::vector<Box> boxes;
};

struct Known {
    std::string page;
    std::string element;
    std::string reason;
};

std::expected<std::vector<Page>, std::string> parse_pages(std::string_view text);
std::expected<std::vector<Golden>, std::string> parse_goldens(std::string_view text);
std::expected<std::vector<Known>, std::string> parse_known(std::string_view text);

// The whole document of a page: the doctype, the reset sheet and the body.
// The browser's copy adds the font face and its recording script only.
std::string page_html(std::string_view reset_css, std::string_view body);

// `html` with each canvas tag as the widget's document writes it: its
// width and height attributes (300 and 150 when absent or not a whole
// number) taken into a source naming an image of that size, so that the
// canvas has its natural size and no sizes given by attributes.
std::string as_widget_canvases(std::string_view html);

// Lays `html` out in a viewport of the given size against fixed-metric fonts and returns
// the border box of every element with an id that has a box, in document
// order; the display text is this engine's.
std::vector<Box> layout_boxes(std::string_view html, double viewport_width,
                              double viewport_height = 600);

// Pixel differences allowed: boxes agree to 1/64 px, the vertical position
// of an inline-level box to 1 px.
inline constexpr double kBoxTolerance = 1.0 / 64;
inline constexpr double kInlineYTolerance = 1.0;

struct Difference {
    std::string element;
    std::string what;  // "box", "no box", or which line of an inline box
    Box ours;          // empty id when this engine made no box
    Box theirs;
};

// The golden's boxes that this engine's boxes do not match. Elements the
// browser shows as display:none are not compared.
std::vector<Difference> compare(const Golden& golden, const std::vector<Box>& ours);

// What differs and the two boxes, for messages.
std::string describe(const Difference& difference);

}  // namespace layout_compare

/*
 * Builds the user-agent style sheet of a widget from two embedded texts and a set of form rules,
 * and discards the document when the sheet changes. The master sheet is cut out of a C++ header
 * literal and the profile sheet is read from JSON; both are extracted on first use and then kept.
 * `rebuild_ua_sheet` puts the theme variables into the profile, joins the three parts and compares
 * the result with the sheet in the state. Equal text leaves the state alone, while different text
 * replaces the sheet and drops whatever was built from the old one.
 */
#include "widget/renderer/ua_sheet.h"

#include "sandbox/json/json.h"
#include "widget/css/css.h"
#include "widget/document/drawing_container.h"

namespace renderer {
namespace {

// The layout engine's master sheet as its source header carries it.
constexpr std::string_view kMasterHeader =
    "#ifndef VIREOLAY_MASTER_CSS_H\r\n"
    "#define VIREOLAY_MASTER_CSS_H\r\n"
    "\r\n"
    "namespace vireolay {\r\n"
    "\r\n"
    "const char* const master_css = R\"##(\r\n"
    "\r\n"
    "\r\n"
    "html {\r\n"
    "\tdisplay: block;\r\n"
    "}\r\n"
    "\r\n"
    "head {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "meta {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "title {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "link {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "style {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "script {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "body {\r\n"
    "\tdisplay:block;\r\n"
    "\tmargin:8px;\r\n"
    "}\r\n"
    "\r\n"
    "p {\r\n"
    "\tdisplay:block;\r\n"
    "\tmargin-top:1em;\r\n"
    "\tmargin-bottom:1em;\r\n"
    "}\r\n"
    "\r\n"
    "b, strong {\r\n"
    "\tdisplay:inline;\r\n"
    "\tfont-weight:bold;\r\n"
    "}\r\n"
    "\r\n"
    "i, em, cite {\r\n"
    "\tdisplay:inline;\r\n"
    "\tfont-style:italic;\r\n"
    "}\r\n"
    "\r\n"
    "ins, u {\r\n"
    "\ttext-decoration:underline;\r\n"
    "}\r\n"
    "\r\n"
    "del, s, strike {\r\n"
    "\ttext-decoration:line-through;\r\n"
    "}\r\n"
    "\r\n"
    "center {\r\n"
    "\ttext-align:-webkit-center;\r\n"
    "\tdisplay:block;\r\n"
    "}\r\n"
    "\r\n"
    "a:link {\r\n"
    "\ttext-decoration: underline;\r\n"
    "\tcolor: #00f;\r\n"
    "\tcursor: pointer;\r\n"
    "}\r\n"
    "\r\n"
    "h1, h2, h3, h4, h5, h6, div {\r\n"
    "\tdisplay:block;\r\n"
    "}\r\n"
    "\r\n"
    "h1 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:0.67em;\r\n"
    "\tmargin-bottom:0.67em;\r\n"
    "\tfont-size: 2em;\r\n"
    "}\r\n"
    "\r\n"
    "h2 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:0.83em;\r\n"
    "\tmargin-bottom:0.83em;\r\n"
    "\tfont-size: 1.5em;\r\n"
    "}\r\n"
    "\r\n"
    "h3 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:1em;\r\n"
    "\tmargin-bottom:1em;\r\n"
    "\tfont-size:1.17em;\r\n"
    "}\r\n"
    "\r\n"
    "h4 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:1.33em;\r\n"
    "\tmargin-bottom:1.33em;\r\n"
    "}\r\n"
    "\r\n"
    "h5 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:1.67em;\r\n"
    "\tmargin-bottom:1.67em;\r\n"
    "\tfont-size:.83em;\r\n"
    "}\r\n"
    "\r\n"
    "h6 {\r\n"
    "\tfont-weight:bold;\r\n"
    "\tmargin-top:2.33em;\r\n"
    "\tmargin-bottom:2.33em;\r\n"
    "\tfont-size:.67em;\r\n"
    "}\r\n"
    "\r\n"
    "br {\r\n"
    "\tdisplay:inline-block;\r\n"
    "}\r\n"
    "\r\n"
    "br[clear=\"all\"] {\r\n"
    "\tclear:both;\r\n"
    "}\r\n"
    "\r\n"
    "br[clear=\"left\"] {\r\n"
    "\tclear:left;\r\n"
    "}\r\n"
    "\r\n"
    "br[clear=\"right\"] {\r\n"
    "\tclear:right;\r\n"
    "}\r\n"
    "\r\n"
    "span {\r\n"
    "\tdisplay:inline;\r\n"
    "}\r\n"
    "\r\n"
    "img {\r\n"
    "\tdisplay: inline-block;\r\n"
    "}\r\n"
    "\r\n"
    "img[align=\"right\"] {\r\n"
    "\tfloat: right;\r\n"
    "}\r\n"
    "\r\n"
    "img[align=\"left\"] {\r\n"
    "\tfloat: left;\r\n"
    "}\r\n"
    "\r\n"
    "hr {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-top: 0.5em;\r\n"
    "\tmargin-bottom: 0.5em;\r\n"
    "\tmargin-left: auto;\r\n"
    "\tmargin-right: auto;\r\n"
    "\tborder-style: inset;\r\n"
    "\tborder-width: 1px;\r\n"
    "\tcolor: gray;\r\n"
    "\toverflow: hidden;\r\n"
    "}\r\n"
    "\r\n"
    "/* tables */\r\n"
    "\r\n"
    "table {\r\n"
    "\tdisplay: table;\r\n"
    "\tbox-sizing: border-box;\r\n"
    "\tborder-collapse: separate;\r\n"
    "\tborder-spacing: 2px;\r\n"
    "\tborder-color: gray;\r\n"
    "}\r\n"
    "\r\n"
    "tbody, tfoot, thead {\r\n"
    "\tdisplay:table-row-group;\r\n"
    "\tvertical-align:middle;\r\n"
    "}\r\n"
    "\r\n"
    "colgroup {\r\n"
    "\tdisplay: table-column-group;\r\n"
    "}\r\n"
    "\r\n"
    "col {\r\n"
    "\tdisplay: table-column;\r\n"
    "}\r\n"
    "\r\n"
    "tr {\r\n"
    "\tdisplay: table-row;\r\n"
    "\tvertical-align: inherit;\r\n"
    "\tborder-color: inherit;\r\n"
    "}\r\n"
    "\r\n"
    "td, th {\r\n"
    "\tdisplay: table-cell;\r\n"
    "\tvertical-align: inherit;\r\n"
    "\tborder-width:1px;\r\n"
    "\tpadding:1px;\r\n"
    "}\r\n"
    "\r\n"
    "th {\r\n"
    "\tfont-weight: bold;\r\n"
    "\ttext-align: -internal-th-center;\r\n"
    "}\r\n"
    "\r\n"
    "table[border] {\r\n"
    "\tborder-style:solid;\r\n"
    "}\r\n"
    "\r\n"
    "table[border^=\"0\"] {\r\n"
    "\tborder-style:none;\r\n"
    "}\r\n"
    "\r\n"
    "table[border] td, table[border] th {\r\n"
    "\tborder-style:solid;\r\n"
    "}\r\n"
    "\r\n"
    "table[border^=\"0\"] td, table[border^=\"0\"] th {\r\n"
    "\tborder-style:none;\r\n"
    "}\r\n"
    "\r\n"
    "table[align=left] {\r\n"
    "\tfloat: left;\r\n"
    "}\r\n"
    "\r\n"
    "table[align=right] {\r\n"
    "\tfloat: right;\r\n"
    "}\r\n"
    "\r\n"
    "table[align=center] {\r\n"
    "\tmargin-left: auto;\r\n"
    "\tmargin-right: auto;\r\n"
    "}\r\n"
    "\r\n"
    "caption {\r\n"
    "\tdisplay: table-caption;\r\n"
    "}\r\n"
    "\r\n"
    "td[nowrap], th[nowrap] {\r\n"
    "\twhite-space:nowrap;\r\n"
    "}\r\n"
    "\r\n"
    "tt, code, kbd, samp {\r\n"
    "\tfont-family: monospace;\r\n"
    "}\r\n"
    "\r\n"
    "pre, xmp, plaintext, listing {\r\n"
    "\tdisplay: block;\r\n"
    "\tfont-family: monospace;\r\n"
    "\twhite-space: pre;\r\n"
    "\tmargin: 1em 0;\r\n"
    "}\r\n"
    "\r\n"
    "/* lists */\r\n"
    "\r\n"
    "ul, menu, dir {\r\n"
    "\tdisplay: block;\r\n"
    "\tlist-style-type: disc;\r\n"
    "\tmargin-top: 1em;\r\n"
    "\tmargin-bottom: 1em;\r\n"
    "\tmargin-left: 0;\r\n"
    "\tmargin-right: 0;\r\n"
    "\tpadding-left: 40px;\r\n"
    "}\r\n"
    "\r\n"
    "ol {\r\n"
    "\tdisplay: block;\r\n"
    "\tlist-style-type: decimal;\r\n"
    "\tmargin-top: 1em;\r\n"
    "\tmargin-bottom: 1em;\r\n"
    "\tmargin-left: 0;\r\n"
    "\tmargin-right: 0;\r\n"
    "\tpadding-left: 40px;\r\n"
    "}\r\n"
    "\r\n"
    "li {\r\n"
    "\tdisplay: list-item;\r\n"
    "}\r\n"
    "\r\n"
    "ul ul, ol ul {\r\n"
    "\tlist-style-type: circle;\r\n"
    "}\r\n"
    "\r\n"
    "ol ol ul, ol ul ul, ul ol ul, ul ul ul {\r\n"
    "\tlist-style-type: square;\r\n"
    "}\r\n"
    "\r\n"
    "dd {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-left: 40px;\r\n"
    "}\r\n"
    "\r\n"
    "dl {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-top: 1em;\r\n"
    "\tmargin-bottom: 1em;\r\n"
    "}\r\n"
    "\r\n"
    "dt {\r\n"
    "\tdisplay: block;\r\n"
    "}\r\n"
    "\r\n"
    "ol ul, ul ol, ul ul, ol ol {\r\n"
    "\tmargin-top: 0;\r\n"
    "\tmargin-bottom: 0;\r\n"
    "}\r\n"
    "\r\n"
    "blockquote {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-top: 1em;\r\n"
    "\tmargin-bottom: 1em;\r\n"
    "\tmargin-left: 40px;\r\n"
    "\tmargin-right: 40px;\r\n"
    "}\r\n"
    "\r\n"
    "/* forms */\r\n"
    "\r\n"
    "form {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-top: 0em;\r\n"
    "}\r\n"
    "\r\n"
    "option {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "textarea {\r\n"
    "\tfont-family: monospace;\r\n"
    "}\r\n"
    "\r\n"
    "vl-placeholder {\r\n"
    "\tcolor: #a9a9a9;\r\n"
    "}\r\n"
    "\r\n"
    "input, textarea, keygen, select, button, isindex {\r\n"
    "\tmargin: 0em;\r\n"
    "\tcolor: initial;\r\n"
    "\tline-height: normal;\r\n"
    "\ttext-transform: none;\r\n"
    "\ttext-indent: 0;\r\n"
    "\ttext-shadow: none;\r\n"
    "\tdisplay: inline-block;\r\n"
    "}\r\n"
    "\r\n"
    "input[type=\"hidden\"] {\r\n"
    "\tdisplay: none;\r\n"
    "}\r\n"
    "\r\n"
    "article, aside, footer, header, hgroup, main, nav, search, section {\r\n"
    "\tdisplay: block;\r\n"
    "}\r\n"
    "\r\n"
    "small {\r\n"
    "\tfont-size: smaller;\r\n"
    "}\r\n"
    "\r\n"
    "big {\r\n"
    "\tfont-size: larger;\r\n"
    "}\r\n"
    "\r\n"
    "mark {\r\n"
    "\tbackground-color: yellow;\r\n"
    "\tcolor: black;\r\n"
    "}\r\n"
    "\r\n"
    "address, var, dfn {\r\n"
    "\tfont-style: italic;\r\n"
    "}\r\n"
    "\r\n"
    "address {\r\n"
    "\tdisplay: block;\r\n"
    "}\r\n"
    "\r\n"
    "abbr[title], acronym[title] {\r\n"
    "\ttext-decoration: dotted underline;\r\n"
    "}\r\n"
    "\r\n"
    "sub {\r\n"
    "\tvertical-align: sub;\r\n"
    "\tfont-size: smaller;\r\n"
    "}\r\n"
    "\r\n"
    "sup {\r\n"
    "\tvertical-align: super;\r\n"
    "\tfont-size: smaller;\r\n"
    "}\r\n"
    "\r\n"
    "figure {\r\n"
    "\tdisplay: block;\r\n"
    "\tmargin-top: 1em;\r\n"
    "\tmargin-bottom: 1em;\r\n"
    "\tmargin-left: 40px;\r\n"
    "\tmargin-right: 40px;\r\n"
    "}\r\n"
    "\r\n"
    "figcaption {\r\n"
    "\tdisplay: block;\r\n"
    "}\r\n"
    "\r\n"
    ")##\";\r\n"
    "\r\n"
    "}  // namespace vireolay\r\n"
    "\r\n"
    "#endif // VIREOLAY_MASTER_CSS_H\r\n";

// The widget profile: only its user-agent sheet is read here.
constexpr std::string_view kProfile =
    R"json({"profile":1,"tables":{"uaStylesheet":")json"
    "@layer "
    "mw-ua{:where(html){color:var(--mv-theme-text-color);font:var(--mv-text-font-size,15px)/"
    "var(--mv-text-line-height,1.35) "
    "system-ui,sans-serif;-webkit-text-size-adjust:none;text-size-adjust:none;overflow-wrap:break-"
    "word;-webkit-user-select:none;user-select:none;-webkit-touch-callout:none}:where(body){margin:"
    "var(--mv-text-padding,8px 12px);padding:calc(var(--mv-safe-area-inset-top,0px) + "
    "var(--mv-content-safe-area-inset-top,0px)) calc(var(--mv-safe-area-inset-right,0px) + "
    "var(--mv-content-safe-area-inset-right,0px)) calc(var(--mv-safe-area-inset-bottom,0px) + "
    "var(--mv-content-safe-area-inset-bottom,0px)) calc(var(--mv-safe-area-inset-left,0px) + "
    "var(--mv-content-safe-area-inset-left,0px))}:where(h1,h2,h3,h4,h5,h6){margin:.75em 0 "
    ".35em;font-weight:600;line-height:1.25}:where(h1){font-size:1.6em}:where(h2){font-size:1.35em}"
    ":where(h3){font-size:1.2em}:where(h4){font-size:1.07em}:where(h5){font-size:1em}:where(h6){"
    "font-size:.87em}:where(p,ul,ol,menu,dl,pre,blockquote,figure,table){margin:.6em "
    "0}:where(ul,ol,menu){padding-left:1.4em}:where(ul,menu){list-style-type:disc}:where(ol){list-"
    "style-type:decimal}:where(li ul,li menu){list-style-type:circle}:where(li ul,li ol,li menu,li "
    "dl){margin:.2em 0}:where(dt){font-weight:600}:where(dd){margin:0 0 .4em "
    "1.2em}:where(table){border-collapse:collapse;border-spacing:0}:where(caption){padding:.3em "
    "0;color:var(--mv-theme-hint-color)}:where(th,td){padding:.3em .6em;border-bottom:1px solid "
    "var(--mv-theme-section-separator-color);text-align:left;text-align:start;vertical-align:top}:"
    "where(th){font-weight:600;color:var(--mv-theme-accent-text-color)}:where(th:last-child,td:"
    "last-child){padding-right:0}:where(th:first-child,td:first-child){padding-left:0}:where(hr){"
    "height:0;margin:.8em 0;border:0;border-top:1px solid "
    "var(--mv-theme-section-separator-color)}:where(pre,code,kbd,samp){font-family:ui-monospace,"
    "monospace;font-size:.92em}:where(pre code,pre kbd,pre "
    "samp){font-size:inherit}:where(pre){padding:.5em "
    ".7em;border-radius:6px;background:rgba(128,128,128,.12);white-space:pre-wrap}:where("
    "blockquote){margin-left:0;margin-right:0;padding-left:.8em;border-left:3px solid "
    "var(--mv-theme-accent-text-color);color:var(--mv-theme-hint-color)}:where(figcaption){font-"
    "size:.87em;color:var(--mv-theme-hint-color)}:where(img){max-width:100%}:where(a[href]){color:"
    "var(--mv-theme-link-color);text-decoration:none}:where(b,strong){font-weight:600}:where(i,em,"
    "cite,dfn,var){font-style:italic}:where(small){font-size:.87em}:where(sub,sup){font-size:.75em;"
    "line-height:0;position:relative}:where(sup){top:-.5em}:where(sub){bottom:-.25em}:where(mark){"
    "background:rgba(255,204,0,.4);color:inherit}:where(body>:first-child){margin-top:0}:where("
    "body>:last-child){margin-bottom:0}:where(button){-webkit-appearance:none;appearance:none;"
    "margin:0;border:0;border-radius:var(--mv-button-radius,8px);padding:var(--mv-button-padding,"
    "8px 14px);min-height:var(--mv-button-height,auto);font:var(--mv-button-font,500 14px/1.2 "
    "system-ui,sans-serif);background:var(--mv-button-bg,rgba(51,144,236,.12));color:var(--mv-"
    "button-text,inherit);cursor:pointer;-webkit-tap-highlight-color:transparent}:where(button:not("
    "[disabled])):active{opacity:var(--mv-button-pressed-opacity,.7)}:where(button[disabled]){"
    "opacity:var(--mv-button-disabled-opacity,.5);cursor:default}}"
    R"json("}})json";

// Rules for form controls and a few other elements, placed between the master sheet and the
// profile. The text begins and ends with a newline because the parts are joined without a
// separator. Theme variables aren't substituted here, so a var() added to these rules would reach
// the layout engine as written. Order matters within the text as well: the later textarea rule
// turns the inline-block set above it into block.
constexpr std::string_view kFormControlCss =
    "\n"
    "button,input,select,textarea,meter,progress{box-sizing:border-box}\n"
    "input,select,textarea{display:inline-block;border:1px solid "
    "#8f8f8f;border-radius:3px;background:#fff;color:#000;padding:2px 6px;font:13.333px "
    "-apple-system,system-ui,sans-serif;min-height:1.8em;min-width:2em;vertical-align:middle}\n"
    ":where(button){display:inline-block;text-align:center}\n"
    "input[type=checkbox],input[type=radio]{min-width:13px;width:13px;height:13px;min-height:13px;"
    "padding:0;margin:3px 3px 3px 4px;vertical-align:middle}\n"
    "input[type=radio]{border-radius:50%}\n"
    "input[type=range]{border:none;background:transparent;padding:0}\n"
    "input[type=color]{width:50px;height:27px;padding:2px}\n"
    "input[type=hidden]{display:none}\n"
    "textarea{display:block;min-height:3em;white-space:pre-wrap;overflow-wrap:break-word}\n"
    "progress,meter{display:inline-block;width:10em;height:1em;background:#e6e6e6;border-radius:"
    "2px}\n"
    "canvas{display:inline-block;background:transparent}\n"
    "svg{display:inline-block}\n"
    "details{display:block}\n"
    "details>summary:first-of-type{display:list-item;list-style:disclosure-closed "
    "inside;cursor:pointer}\n"
    "details[open]>summary:first-of-type{list-style-type:disclosure-open}\n"
    "details:not([open])>*:not(summary){display:none}\n"
    "dialog:not([open]){display:none}\n"
    "[dir=rtl]{direction:rtl}\n"
    "[dir=ltr]{direction:ltr}\n"
    "q::before{content:open-quote}\n"
    "q::after{content:close-quote}\n"
    "[hidden]{display:none}\n";

}  // namespace

namespace detail {

// Finds the raw string literal that follows the name and returns its body with CRLF line ends
// turned into LF. A missing piece gives an empty string, with no other sign of failure. For
// `master_css = R"##(a)##"` the delimiter is "##", the end mark is `)##"` and the result is "a".
std::string extract_master_css(std::string_view header) {
    // The search is case-sensitive, so the upper-case name in the include guard is passed over.
    const size_t name = header.find("master_css");
    if (name == std::string_view::npos) return {};
    // Looks for the next raw literal after the name, without checking what lies between; an
    // ordinary quoted string doesn't match.
    const size_t literal = header.find("R\"", name);
    if (literal == std::string_view::npos) return {};
    // The two characters skipped are the R and the quote. What stands between them and the
    // parenthesis is the delimiter, which may be empty.
    const size_t open = header.find('(', literal + 2);
    if (open == std::string_view::npos) return {};
    // The mark is rebuilt with the literal's own delimiter, so a `)"` inside the sheet doesn't end
    // it early.
    const std::string end_mark =
        ")" + std::string(header.substr(literal + 2, open - literal - 2)) + "\"";
    const size_t end = header.find(end_mark, open + 1);
    if (end == std::string_view::npos) return {};
    // Runs from just after the opening parenthesis to just before the end mark. The line break
    // directly after the parenthesis belongs to the body, as it does in C++.
    const std::string_view body = header.substr(open + 1, end - open - 1);
    std::string out;
    out.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
        // Drops a return only when a line feed comes next. A lone return stays, and "\r\r\n"
        // becomes "\r\n". The bound is tested first, so a return at the very end is kept without
        // reading past the body.
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
        out += body[i];
    }
    return out;
}

// Follows tables.uaStylesheet and checks the type at each level before going deeper. Text that
// doesn't parse, a missing key or a value of another type gives an empty string.
std::string read_profile_ua_stylesheet(std::string_view profile) {
    const std::optional<json::JsonValue> value = json::parse(profile, json::kDefaultMaxDepth);
    if (!value || !value->is_object()) return {};
    const json::JsonValue* tables = value->get("tables");
    if (tables == nullptr || !tables->is_object()) return {};
    const json::JsonValue* sheet = tables->get("uaStylesheet");
    if (sheet == nullptr || !sheet->is_string()) return {};
    // Copied into a string of its own, because the parsed value goes away when the function
    // returns.
    return std::string(sheet->as_string());
}

}  // namespace detail

// Extracted on the first call and shared from then on. The static makes that happen once even with
// several threads, and the reference stays valid between calls, so callers needn't copy the text.
const std::string& master_css_text() {
    static const std::string text = detail::extract_master_css(kMasterHeader);
    return text;
}

// Kept in the same way as the master text. It still holds its var() references, since the
// variables can differ between calls while this text does not.
const std::string& profile_ua_stylesheet() {
    static const std::string text = detail::read_profile_ua_stylesheet(kProfile);
    return text;
}

std::string_view form_control_css() {
    return kFormControlCss;
}

// Replaces each var(--name) or var(--name, fallback) in one pass from left to right. A listed
// variable gives its value, an unlisted one its trimmed fallback, and a reference with neither is
// copied as written for the style engine to resolve. With `--c` set to blue, "calc(var(--c) +
// var(--z,0px))" becomes "calc(blue + 0px)". The rest of the text is copied byte for byte.
std::string substitute_theme_variables(std::string_view text,
                                       std::span<const ThemeVariable> variables) {
    std::string out;
    // Only a first guess: the result can be shorter or longer than the input.
    out.reserve(text.size());
    // Everything before `pos` has already been written to `out`, and every way out of the loop
    // keeps that true for the final append.
    size_t pos = 0;
    while (true) {
        // A plain, case-sensitive text search, so "VAR(" is left alone.
        const size_t start = text.find("var(", pos);
        if (start == std::string_view::npos) break;
        out.append(text.substr(pos, start - pos));
        // Just past the four characters of "var(". Its parenthesis is already open, so the depth
        // starts at 1.
        const size_t inner = start + 4;
        int32_t depth = 1;
        // Stays at npos when the reference has no fallback; that differs from an empty fallback,
        // as in "var(--q,)".
        size_t comma = std::string_view::npos;
        size_t i = inner;
        // Looks for the parenthesis that closes this reference. In "var(--x,rgba(1,2,3,.5))" the
        // inner one raises the depth to 2 and its partner lowers it to 1, so the scan ends at the
        // last one.
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '(') {
                ++depth;
            } else if (c == ')') {
                // Breaks before `i` advances, so `i` is the index of the closing parenthesis.
                if (--depth == 0) break;
            } else if (c == ',' && depth == 1 && comma == std::string_view::npos) {
                // Only the first comma outside nested parentheses separates the name from the
                // fallback. Later ones belong to the fallback: in "var(--f,14px
                // system-ui,sans-serif)" it is "14px system-ui,sans-serif".
                comma = i;
            }
        }
        // The text ended before the reference was closed. The part before it is already in `out`,
        // so going back to `start` lets the final append copy the rest unchanged, including any
        // complete reference nested in it.
        if (i >= text.size()) {
            pos = start;
            break;
        }
        const size_t close = i;
        // The name ends at the comma, or at the closing parenthesis when there is no fallback.
        const size_t name_end = comma == std::string_view::npos ? close : comma;
        // Trimmed because spaces are allowed around the name, as in "var(  --c  )".
        const std::string name = css::trim_to_string(text.substr(inner, name_end - inner));
        // A pointer and not the value itself, so that a variable set to an empty text still counts
        // as found and suppresses the fallback.
        const ThemeVariable* found = nullptr;
        for (const ThemeVariable& v : variables) {
            if (v.first == name) {
                found = &v;
                // The first entry wins when a name is listed twice.
                break;
            }
        }
        if (found != nullptr) {
            // Inserted as it is, without trimming. A var() inside the value is not resolved here.
            out += found->second;
        } else if (comma != std::string_view::npos) {
            // The fallback is plain text at this point: with `--q` unlisted, "var(--q,var(--c))"
            // becomes "var(--c)" even when `--c` is listed.
            out += css::trim_to_string(text.substr(comma + 1, close - comma - 1));
        } else {
            // Copies from "var(" through the closing parenthesis, hence the + 1.
            out.append(text.substr(start, close + 1 - start));
        }
        // The search goes on in the input after the reference and never in the inserted text, so a
        // variable that names itself can't cause an endless loop.
        pos = close + 1;
    }
    // Writes the text after the last reference, or from an unterminated one on. When the last
    // reference ends the input, `pos` equals the size and this adds nothing.
    out.append(text.substr(pos));
    return out;
}

// Appends the three texts with nothing between them, so the parts must bring their own line
// breaks. The reserve covers the exact total, which avoids growing the string while it is filled.
std::string join_texts(std::string_view a, std::string_view b, std::string_view c) {
    std::string out;
    out.reserve(a.size() + b.size() + c.size());
    out.append(a).append(b).append(c);
    return out;
}

// Returns true when the sheet changed, and the document is then gone: the caller has to build a
// new one and must not use pointers into the old. On false nothing in the state has been touched.
// A state whose sheet is still empty counts as changed. `container` may be null, in which case the
// document is simply destroyed.
bool rebuild_ua_sheet(DocumentState& state, document::DrawingContainer* container,
                      std::span<const ThemeVariable> variables) {
    // Substitution runs on each call, because a changed theme shows itself only in the resulting
    // text.
    const std::string profile = substitute_theme_variables(profile_ua_stylesheet(), variables);
    // In CSS the later of two otherwise equal rules wins, so the order is part of the result. The
    // form rules after the master sheet make a textarea a block, for example, where the master
    // sheet has it inline-block.
    std::string sheet = join_texts(master_css_text(), form_control_css(), profile);
    // The whole text is compared, so a changed variable that the profile doesn't refer to gives
    // the same sheet and keeps the document.
    if (sheet == state.load.ua_sheet) return false;
    // Must come after the comparison, as the local string is given up here.
    state.load.ua_sheet = std::move(sheet);
    // The entries go with the document dropped below and would be stale beside a new one.
    state.node_map.clear();
    if (container != nullptr) {
        // Goes through the container so that it can give up the fonts it holds for this document
        // along with it; the document pointer is null afterwards.
        container->release_document_fonts(state.document);
    } else {
        state.document.reset();
    }
    // Back to the state before a load, to match the missing document and the empty node map.
    state.load.loaded = 0;
    return true;
}

}  // namespace renderer

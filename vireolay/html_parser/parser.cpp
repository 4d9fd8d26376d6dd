// Tree construction: the parse entry with its token loop and caps, the
// tree-construction state, the insertion modes, foreign content and the
// adoption agency. Nodes live in one vector and refer to each other by index.
#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "platform/utf8/utf8.h"
#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"
#include "vireolay/html_parser/mod.h"
#include "vireolay/html_parser/parser.h"
#include "vireolay/html_parser/tag.h"
#include "vireolay/html_parser/tokenizer.h"

namespace vireolay::html_parser {

namespace {

// Tag numbers by name.
namespace T {
// The numbers index the TagSet tables, go into ElementData::tag and are listed in
// tree-construction errors. Every name outside the table shares Unknown, so such elements are told
// apart by their names in the source, as matches_end_tag does.
enum : uint32_t {
    Html = 0,
    Head = 1,
    Title = 2,
    Base = 3,
    Link = 4,
    Meta = 5,
    Style = 6,
    Script = 7,
    Noscript = 8,
    Template = 9,
    Body = 10,
    Article = 11,
    Section = 12,
    Nav = 13,
    Aside = 14,
    H1 = 15,
    H2 = 16,
    H3 = 17,
    H4 = 18,
    H5 = 19,
    H6 = 20,
    Hgroup = 21,
    Header = 22,
    Footer = 23,
    Address = 24,
    P = 25,
    Hr = 26,
    Pre = 27,
    Blockquote = 28,
    Ol = 29,
    Ul = 30,
    Li = 31,
    Dl = 32,
    Dt = 33,
    Dd = 34,
    Figure = 35,
    Figcaption = 36,
    Main = 37,
    Div = 38,
    A = 39,
    Em = 40,
    Strong = 41,
    Small = 42,
    S = 43,
    Cite = 44,
    Q = 45,
    Dfn = 46,
    Abbr = 47,
    Data = 48,
    Time = 49,
    Code = 50,
    Var = 51,
    Samp = 52,
    Kbd = 53,
    Sub = 54,
    Sup = 55,
    I = 56,
    B = 57,
    U = 58,
    Mark = 59,
    Ruby = 60,
    Rt = 61,
    Rp = 62,
    Bdi = 63,
    Bdo = 64,
    Span = 65,
    Br = 66,
    Wbr = 67,
    Ins = 68,
    Del = 69,
    Image = 70,
    Img = 71,
    Picture = 72,
    Iframe = 73,
    Embed = 74,
    Object = 75,
    Param = 76,
    Video = 77,
    Audio = 78,
    Source = 79,
    Track = 80,
    Canvas = 81,
    Map = 82,
    Area = 83,
    Math = 84,
    Mi = 85,
    Mo = 86,
    Mn = 87,
    Ms = 88,
    Mtext = 89,
    Mglyph = 90,
    Malignmark = 91,
    AnnotationXml = 92,
    Svg = 93,
    Foreignobject = 94,
    Desc = 95,
    Table = 96,
    Caption = 97,
    Colgroup = 98,
    Col = 99,
    Tbody = 100,
    Thead = 101,
    Tfoot = 102,
    Tr = 103,
    Td = 104,
    Th = 105,
    Form = 106,
    Fieldset = 107,
    Legend = 108,
    Label = 109,
    Input = 110,
    Button = 111,
    Select = 112,
    Datalist = 113,
    Optgroup = 114,
    Option = 115,
    Textarea = 116,
    Keygen = 117,
    Output = 118,
    Progress = 119,
    Meter = 120,
    Details = 121,
    Summary = 122,
    Menu = 123,
    Menuitem = 124,
    Applet = 125,
    Acronym = 126,
    Bgsound = 127,
    Dir = 128,
    Frame = 129,
    Frameset = 130,
    Noframes = 131,
    Isindex = 132,
    Listing = 133,
    Xmp = 134,
    Nextid = 135,
    Noembed = 136,
    Plaintext = 137,
    Rb = 138,
    Strike = 139,
    Basefont = 140,
    Big = 141,
    Blink = 142,
    Center = 143,
    Font = 144,
    Marquee = 145,
    Multicol = 146,
    Nobr = 147,
    Spacer = 148,
    Dialog = 149,
    Search = 150,
    Tt = 151,
    Rtc = 152,
    Unknown = 153,
};
}  // namespace T

// ---- Tag sets ------------------------------------------------------------------

// A tag set: one byte per tag number; bit 0 marks membership in the HTML
// namespace, bit 1 in SVG, bit 2 in MathML.
using TagSet = std::array<uint8_t, tag::kLast>;

// Each bit is 1 shifted left by the namespace number, which in_set relies on: HTML 0 gives 1, SVG
// 1 gives 2, MathML 2 gives 4.
constexpr uint8_t kInHtml = 1, kInSvg = 2, kInMathMl = 4;

// A tag named in several lists gets several bits. In kDefaultScope, Title is listed for SVG only,
// so its byte is 2 and an HTML title does not count as a member.
constexpr TagSet set_of(std::initializer_list<uint32_t> html,
                        std::initializer_list<uint32_t> svg = {},
                        std::initializer_list<uint32_t> mathml = {}) {
    TagSet s{};
    for (uint32_t t : html) s[t] |= kInHtml;
    for (uint32_t t : svg) s[t] |= kInSvg;
    for (uint32_t t : mathml) s[t] |= kInMathMl;
    return s;
}

// Works on a copy of the set and adds HTML members only; the SVG and MathML bits carry over.
constexpr TagSet with(TagSet s, std::initializer_list<uint32_t> html) {
    for (uint32_t t : html) s[t] |= kInHtml;
    return s;
}

// The elements at which a scope search on the open stack gives up. The sets below vary it: a
// nested ol or ul hides an outer li, and a button hides an outer p.
constexpr TagSet kDefaultScope = set_of(
    {T::Applet, T::Caption, T::Html, T::Table, T::Td, T::Th, T::Marquee, T::Object, T::Template},
    {T::Foreignobject, T::Desc, T::Title},
    {T::Mi, T::Mo, T::Mn, T::Ms, T::Mtext, T::AnnotationXml});
constexpr TagSet kListItemScope = with(kDefaultScope, {T::Ol, T::Ul});
constexpr TagSet kButtonScope = with(kDefaultScope, {T::Button});
// Cells, rows and captions are absent, so a search for the table around them passes through.
constexpr TagSet kTableScope = set_of({T::Html, T::Table, T::Template});

// Used in three places: it ends the search for an open li, dd or dt, it ends the search for the
// element of an ordinary end tag, and it picks the furthest block in the adoption agency.
constexpr TagSet kSpecial = set_of(
    {T::Address, T::Applet,     T::Area,      T::Article,    T::Aside,    T::Base,     T::Basefont,
     T::Bgsound, T::Blockquote, T::Body,      T::Br,         T::Button,   T::Caption,  T::Center,
     T::Col,     T::Colgroup,   T::Dd,        T::Details,    T::Dir,      T::Div,      T::Dl,
     T::Dt,      T::Embed,      T::Fieldset,  T::Figcaption, T::Figure,   T::Footer,   T::Form,
     T::Frame,   T::Frameset,   T::H1,        T::H2,         T::H3,       T::H4,       T::H5,
     T::H6,      T::Head,       T::Header,    T::Hgroup,     T::Hr,       T::Html,     T::Iframe,
     T::Img,     T::Input,      T::Li,        T::Link,       T::Listing,  T::Marquee,  T::Menu,
     T::Meta,    T::Nav,        T::Noembed,   T::Noframes,   T::Noscript, T::Object,   T::Ol,
     T::P,       T::Param,      T::Plaintext, T::Pre,        T::Script,   T::Section,  T::Select,
     T::Style,   T::Summary,    T::Table,     T::Tbody,      T::Td,       T::Template, T::Textarea,
     T::Tfoot,   T::Th,         T::Thead,     T::Title,      T::Tr,       T::Ul,       T::Wbr,
     T::Xmp},
    {T::Foreignobject, T::Desc}, {T::Mi, T::Mo, T::Mn, T::Ms, T::Mtext, T::AnnotationXml});

constexpr TagSet kImpliedEndTags =
    set_of({T::Dd, T::Dt, T::Li, T::Optgroup, T::Option, T::P, T::Rb, T::Rp, T::Rt, T::Rtc});
constexpr TagSet kImpliedEndTagsThorough =
    set_of({T::Caption, T::Colgroup, T::Dd, T::Dt, T::Head, T::Li, T::Optgroup, T::Option, T::P,
            T::Rp, T::Rt, T::Rtc, T::Tbody, T::Td, T::Tfoot, T::Th, T::Tr});
// The contexts for clear_stack_back_to. Html and Template are in each of the three, so the popping
// ends at the root or at the nearest template even when no table part is open.
constexpr TagSet kTableContext = set_of({T::Html, T::Table, T::Template});
constexpr TagSet kTableBodyContext = set_of({T::Html, T::Template, T::Tbody, T::Thead, T::Tfoot});
constexpr TagSet kTableRowContext = set_of({T::Html, T::Template, T::Tr});
// Foster parenting applies only while the insertion target is one of these; content inside a cell
// or caption is inserted normally.
constexpr TagSet kFosterTargets = set_of({T::Table, T::Tbody, T::Tfoot, T::Thead, T::Tr});

constexpr TagSet kHeadings = set_of({T::H1, T::H2, T::H3, T::H4, T::H5, T::H6});
constexpr TagSet kTableSections = set_of({T::Tbody, T::Thead, T::Tfoot});
constexpr TagSet kCells = set_of({T::Td, T::Th});
// The open elements that a body or html end tag, or the end of the input in
// body, accepts without a parse error.
constexpr TagSet kMayStayOpen =
    set_of({T::Dd, T::Dt, T::Li, T::Optgroup, T::Option, T::P, T::Rb, T::Rp, T::Rt, T::Rtc,
            T::Tbody, T::Td, T::Tfoot, T::Th, T::Thead, T::Tr, T::Body, T::Html});
constexpr TagSet kMayStayOpenAtEof = set_of({T::Dd, T::Dt, T::Li, T::P, T::Tbody, T::Td, T::Tfoot,
                                             T::Th, T::Thead, T::Tr, T::Body, T::Html});

// Start tags that the in body rules hand to the in head rules.
constexpr TagSet kHeadStartTags = set_of({T::Base, T::Basefont, T::Bgsound, T::Link, T::Meta,
                                          T::Noframes, T::Script, T::Style, T::Template, T::Title});
// P is a member, so a p start tag first closes a p that is open in button scope.
constexpr TagSet kBlockStartTags =
    set_of({T::Address, T::Article, T::Aside,   T::Blockquote, T::Center,     T::Details, T::Dialog,
            T::Dir,     T::Div,     T::Dl,      T::Fieldset,   T::Figcaption, T::Figure,  T::Footer,
            T::Header,  T::Hgroup,  T::Main,    T::Menu,       T::Nav,        T::Ol,      T::P,
            T::Search,  T::Section, T::Summary, T::Ul});
constexpr TagSet kBlockEndTags = set_of(
    {T::Address, T::Article, T::Aside,  T::Blockquote, T::Button,   T::Center,     T::Details,
     T::Dialog,  T::Dir,     T::Div,    T::Dl,         T::Fieldset, T::Figcaption, T::Figure,
     T::Footer,  T::Header,  T::Hgroup, T::Listing,    T::Main,     T::Menu,       T::Nav,
     T::Ol,      T::Pre,     T::Search, T::Section,    T::Summary,  T::Ul});
// A and Nobr are missing because their start tags have rules of their own; their end tags share
// the adoption agency through the next set.
constexpr TagSet kFormatting = set_of({T::B, T::Big, T::Code, T::Em, T::Font, T::I, T::S, T::Small,
                                       T::Strike, T::Strong, T::Tt, T::U});
constexpr TagSet kFormattingEndTags = with(kFormatting, {T::A, T::Nobr});
constexpr TagSet kVoidPhrasing = set_of({T::Area, T::Br, T::Embed, T::Img, T::Keygen, T::Wbr});
constexpr TagSet kIgnoredInBody = set_of({T::Caption, T::Col, T::Colgroup, T::Frame, T::Head,
                                          T::Tbody, T::Td, T::Tfoot, T::Th, T::Thead, T::Tr});
// Start tags that leave SVG or MathML and go back to the HTML rules. Font is not listed because it
// depends on the attributes, which handle_foreign_content checks.
constexpr TagSet kBreakout =
    set_of({T::B,       T::Big,   T::Blockquote, T::Body,   T::Br,     T::Center, T::Code, T::Dd,
            T::Div,     T::Dl,    T::Dt,         T::Em,     T::Embed,  T::H1,     T::H2,   T::H3,
            T::H4,      T::H5,    T::H6,         T::Head,   T::Hr,     T::I,      T::Img,  T::Li,
            T::Listing, T::Menu,  T::Meta,       T::Nobr,   T::Ol,     T::P,      T::Pre,  T::Ruby,
            T::S,       T::Small, T::Span,       T::Strong, T::Strike, T::Sub,    T::Sup,  T::Table,
            T::Tt,      T::U,     T::Ul,         T::Var});

// ---- Document mode ----------------------------------------------------------------

constexpr std::string_view kQuirksPublicPrefixes[] = {
    "+//Silmaril//dtd html Pro v0r11 19970101//",
    "-//AS//DTD HTML 3.0 asWedit + extensions//",
    "-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//",
    "-//IETF//DTD HTML 2.0 Level 1//",
    "-//IETF//DTD HTML 2.0 Level 2//",
    "-//IETF//DTD HTML 2.0 Strict Level 1//",
    "-//IETF//DTD HTML 2.0 Strict Level 2//",
    "-//IETF//DTD HTML 2.0 Strict//",
    "-//IETF//DTD HTML 2.0//",
    "-//IETF//DTD HTML 2.1E//",
    "-//IETF//DTD HTML 3.0//",
    "-//IETF//DTD HTML 3.2 Final//",
    "-//IETF//DTD HTML 3.2//",
    "-//IETF//DTD HTML 3//",
    "-//IETF//DTD HTML Level 0//",
    "-//IETF//DTD HTML Level 1//",
    "-//IETF//DTD HTML Level 2//",
    "-//IETF//DTD HTML Level 3//",
    "-//IETF//DTD HTML Strict Level 0//",
    "-//IETF//DTD HTML Strict Level 1//",
    "-//IETF//DTD HTML Strict Level 2//",
    "-//IETF//DTD HTML Strict Level 3//",
    "-//IETF//DTD HTML Strict//",
    "-//IETF//DTD HTML//",
    "-//Metrius//DTD Metrius Presentational//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 2.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 2.0 Tables//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//",
    "-//Microsoft//DTD Internet Explorer 3.0 HTML//",
    "-//Microsoft//DTD Internet Explorer 3.0 Tables//",
    "-//Netscape Comm. Corp.//DTD HTML//",
    "-//Netscape Comm. Corp.//DTD Strict HTML//",
    "-//O'Reilly and Associates//DTD HTML 2.0//",
    "-//O'Reilly and Associates//DTD HTML Extended 1.0//",
    "-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//",
    "-//SQ//DTD HTML 2.0 HoTMetaL + extensions//",
    "-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//",
    "-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//",
    "-//Spyglass//DTD HTML 2.0 Extended//",
    "-//Sun Microsystems Corp.//DTD HotJava HTML//",
    "-//Sun Microsystems Corp.//DTD HotJava Strict HTML//",
    "-//W3C//DTD HTML 3 1995-03-24//",
    "-//W3C//DTD HTML 3.2 Draft//",
    "-//W3C//DTD HTML 3.2 Final//",
    "-//W3C//DTD HTML 3.2//",
    "-//W3C//DTD HTML 3.2S Draft//",
    "-//W3C//DTD HTML 4.0 Frameset//",
    "-//W3C//DTD HTML 4.0 Transitional//",
    "-//W3C//DTD HTML Experimental 19960712//",
    "-//W3C//DTD HTML Experimental 970421//",
    "-//W3C//DTD W3 HTML//",
    "-//W3O//DTD W3 HTML 3.0//",
    "-//WebTechs//DTD Mozilla HTML 2.0//",
    "-//WebTechs//DTD Mozilla HTML//",
};
static_assert(std::size(kQuirksPublicPrefixes) == 55);

// Compared as whole identifiers, unlike the prefixes above.
constexpr std::string_view kQuirksPublicIdentifiers[] = {
    "-//W3O//DTD W3 HTML Strict 3.0//EN//", "-/W3C/DTD HTML 4.0 Transitional/EN", "HTML"};
constexpr std::string_view kQuirksSystemIdentifier =
    "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd";
// These give limited quirks when a system identifier is present and full quirks when it is not.
constexpr std::string_view kHtml401Prefixes[] = {"-//W3C//DTD HTML 4.01 Frameset//",
                                                 "-//W3C//DTD HTML 4.01 Transitional//"};
constexpr std::string_view kXhtml10Prefixes[] = {"-//W3C//DTD XHTML 1.0 Frameset//",
                                                 "-//W3C//DTD XHTML 1.0 Transitional//"};

using html::equals_ignoring_ascii_case;

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() &&
           equals_ignoring_ascii_case(s.substr(0, prefix.size()), prefix);
}

template <size_t N>
bool starts_with_any(std::string_view s, const std::string_view (&prefixes)[N]) {
    for (std::string_view p : prefixes)
        if (starts_with_ignoring_case(s, p)) return true;
    return false;
}

// An absent and an empty string look alike here, so the mode computation asks
// has_system_identifier where the difference matters.
std::string_view optional_text(const std::optional<std::string>& s) {
    return s ? cut_at_nul(*s) : std::string_view{};
}

// Unlike the test of the same name in mod.cpp this one leaves out comments: new text must not be
// joined to a comment node.
bool is_text_type(NodeType t) {
    return t == NodeType::Text || t == NodeType::Whitespace || t == NodeType::CData;
}

bool is_ascii_whitespace(char c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

// The quirks rules are tried before the limited-quirks ones, and the first match decides. The name
// must be exactly "html", while identifiers are compared without regard to ASCII case.
uint32_t compute_document_mode(const DoctypeData& doctype) {
    const std::string_view name = optional_text(doctype.name);
    const std::string_view public_id = optional_text(doctype.public_identifier);
    const std::string_view system_id = optional_text(doctype.system_identifier);
    if (doctype.force_quirks != 0) return kQuirks;
    if (name != "html") return kQuirks;
    if (starts_with_any(public_id, kQuirksPublicPrefixes)) return kQuirks;
    for (std::string_view id : kQuirksPublicIdentifiers)
        if (equals_ignoring_ascii_case(public_id, id)) return kQuirks;
    if (equals_ignoring_ascii_case(system_id, kQuirksSystemIdentifier)) return kQuirks;
    const bool html401 = starts_with_any(public_id, kHtml401Prefixes);
    // Example: the public identifier "-//W3C//DTD HTML 4.01 Transitional//EN" without a system
    // identifier gives kQuirks here; with one it reaches the test below and gives kLimitedQuirks.
    if (html401 && doctype.has_system_identifier == 0) return kQuirks;
    if (starts_with_any(public_id, kXhtml10Prefixes)) return kLimitedQuirks;
    if (html401) return kLimitedQuirks;
    return kNoQuirks;
}

// Decides only whether the DOCTYPE is a parse error; the document mode is computed apart from it.
// The identifiers are compared exactly, case included.
bool check_doctype(const DoctypeData& doctype) {
    if (!doctype.name || *doctype.name != "html") return false;
    const bool has_public = doctype.has_public_identifier != 0;
    const bool has_system = doctype.has_system_identifier != 0;
    const std::string_view public_id = doctype.public_identifier
                                           ? std::string_view(*doctype.public_identifier)
                                           : std::string_view{};
    const std::string_view system_id = doctype.system_identifier
                                           ? std::string_view(*doctype.system_identifier)
                                           : std::string_view{};
    // A plain html DOCTYPE passes here, as does one whose only identifier is the legacy-compat
    // system string.
    if (!has_public) return !has_system || system_id == "about:legacy-compat";
    struct Legacy {
        std::string_view public_id;
        std::string_view system_id;
        bool system_optional;
    };
    static constexpr Legacy kLegacy[] = {
        {"-//W3C//DTD HTML 4.0//EN", "http://www.w3.org/TR/REC-html40/strict.dtd", true},
        {"-//W3C//DTD HTML 4.01//EN", "http://www.w3.org/TR/html4/strict.dtd", true},
        {"-//W3C//DTD XHTML 1.0 Strict//EN", "http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
         false},
        {"-//W3C//DTD XHTML 1.1//EN", "http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", false},
    };
    for (const Legacy& l : kLegacy) {
        if (public_id != l.public_id) continue;
        // The two HTML 4 entries may leave the system identifier out; the two XHTML entries may
        // not. When one is given it must match exactly.
        if (!has_system) return l.system_optional;
        return system_id == l.system_id;
    }
    return false;
}

namespace {

// The values are recorded in parse errors and choose the statistics slots: mode * 9 + token kind,
// so kInBody uses slots 54 to 62. The last mode, 22, ends at slot 206, right before the
// foreign-content counts at 207.
enum Mode : uint32_t {
    kInitial = 0,
    kBeforeHtml = 1,
    kBeforeHead = 2,
    kInHead = 3,
    kInHeadNoscript = 4,
    kAfterHead = 5,
    kInBody = 6,
    kText = 7,
    kInTable = 8,
    kInTableText = 9,
    kInCaption = 10,
    kInColumnGroup = 11,
    kInTableBody = 12,
    kInRow = 13,
    kInCell = 14,
    kInSelect = 15,
    kInSelectInTable = 16,
    kInTemplate = 17,
    kAfterBody = 18,
    kInFrameset = 19,
    kAfterFrameset = 20,
    kAfterAfterBody = 21,
    kAfterAfterFrameset = 22,
};

// Stands among the node indices of active_formatting_ and is not one itself, so an entry must be
// compared with it before it is passed to el() or node().
constexpr uint32_t kMarker = 0xFFFFFFFFu;
constexpr uint32_t kTokenKinds = 9;

using Kind = HtmlTokenKind;

// Indexed by the element namespace number, so the order must follow kNamespaceHtml, kNamespaceSvg,
// kNamespaceMathMl.
constexpr std::string_view kNamespaceUris[] = {"http://www.w3.org/1999/xhtml",
                                               "http://www.w3.org/2000/svg",
                                               "http://www.w3.org/1998/Math/MathML"};
constexpr std::string_view kXlinkUri = "http://www.w3.org/1999/xlink";

struct SvgAttributeName {
    std::string_view lower;
    std::string_view name;
};

// The tokenizer lowercases attribute names; adjust_svg_attributes looks them up here without
// regard to case and restores this spelling.
constexpr std::string_view kSvgAttributeNames[] = {
    "attributeName",
    "attributeType",
    "baseFrequency",
    "baseProfile",
    "calcMode",
    "clipPathUnits",
    "contentScriptType",
    "contentStyleType",
    "diffuseConstant",
    "edgeMode",
    "filterRes",
    "filterUnits",
    "glyphRef",
    "gradientTransform",
    "gradientUnits",
    "kernelMatrix",
    "kernelUnitLength",
    "keyPoints",
    "keySplines",
    "keyTimes",
    "lengthAdjust",
    "limitingConeAngle",
    "markerHeight",
    "markerUnits",
    "markerWidth",
    "maskContentUnits",
    "maskUnits",
    "numOctaves",
    "pathLength",
    "patternContentUnits",
    "patternTransform",
    "patternUnits",
    "pointsAtX",
    "pointsAtY",
    "pointsAtZ",
    "preserveAlpha",
    "preserveAspectRatio",
    "primitiveUnits",
    "refX",
    "refY",
    "repeatCount",
    "repeatDur",
    "requiredExtensions",
    "requiredFeatures",
    "specularConstant",
    "specularExponent",
    "spreadMethod",
    "startOffset",
    "stdDeviation",
    "stitchTiles",
    "surfaceScale",
    "systemLanguage",
    "tableValues",
    "targetX",
    "targetY",
    "textLength",
    "viewBox",
    "viewTarget",
    "xChannelSelector",
    "yChannelSelector",
    "zoomAndPan",
};
static_assert(std::size(kSvgAttributeNames) == 61);

struct ForeignAttribute {
    std::string_view name;
    std::string_view local_name;
    uint32_t namespace_;
};

// The prefix moves into the namespace number: xlink:href becomes href in the XLink namespace. A
// plain xmlns keeps its name and only gains the namespace.
constexpr ForeignAttribute kForeignAttributes[] = {
    {"xlink:actuate", "actuate", kAttributeNamespaceXlink},
    {"xlink:arcrole", "arcrole", kAttributeNamespaceXlink},
    {"xlink:href", "href", kAttributeNamespaceXlink},
    {"xlink:role", "role", kAttributeNamespaceXlink},
    {"xlink:show", "show", kAttributeNamespaceXlink},
    {"xlink:title", "title", kAttributeNamespaceXlink},
    {"xlink:type", "type", kAttributeNamespaceXlink},
    {"xml:lang", "lang", kAttributeNamespaceXml},
    {"xml:space", "space", kAttributeNamespaceXml},
    {"xmlns", "xmlns", kAttributeNamespaceXmlns},
    {"xmlns:xlink", "xlink", kAttributeNamespaceXmlns},
};

// The subtraction cannot wrap, so the overflow is seen before the addition: 0xFFFFFFFE plus 3
// stays at 0xFFFFFFFF.
void saturating_add(uint32_t& counter, uint32_t amount) {
    counter = counter > 0xFFFFFFFFu - amount ? 0xFFFFFFFFu : counter + amount;
}

// A place in the tree where insert_at puts a node.
struct Location {
    uint32_t parent = 0;
    std::optional<uint32_t> before;  // index in the parent's children; append when absent
};

// Carries one parse from source text to finished tree. run() reads a token into token_,
// handle_token chooses between the HTML and the foreign rules, and process() calls the handler of
// a mode. Handlers change the tree, the stack open_ and mode_, and set reprocess_ to see the same
// token again under the new mode. Characters gather in pending_text_ and become a node later, so
// the text must be flushed before open_ changes, or it lands under the wrong parent. An instance
// serves for one parse, since run() moves the result out.
class Parser {
  public:
    explicit Parser(std::string_view source);
    ParseOutput run();

  private:
    // ---- Nodes ----
    ParseNode& node(uint32_t i) {
        if (i >= nodes().size()) [[unlikely]]
            node_out_of_bounds(i);
        return nodes()[i];
    }
    // Kept out of line, so that every node access inlines to a compare.
    [[noreturn, gnu::cold, gnu::noinline]] static void node_out_of_bounds(uint32_t i) {
        invariant_failed("parse node index " + std::to_string(i) + " out of bounds");
    }
    std::vector<ParseNode>& nodes() { return out_.nodes; }
    // Scope walks read the element of every open entry; the checked accessor
    // is taken only when the fast test fails, for its message.
    ElementData& el(uint32_t i) {
        if (i < out_.nodes.size()) {
            if (auto* e = std::get_if<ElementData>(&out_.nodes[i].data)) return *e;
        }
        return as_element_mut(out_.nodes, i);
    }
    uint32_t tag_of(uint32_t i) { return el(i).tag; }
    uint32_t ns_of(uint32_t i) { return el(i).namespace_; }
    bool is_html(uint32_t i, uint32_t t) {
        const ElementData& e = el(i);
        return e.namespace_ == kNamespaceHtml && e.tag == t;
    }
    // Tests the bit of the element's own namespace, so an SVG title and an HTML title give
    // different answers. A tag number beyond the table belongs to no set.
    bool in_set(const TagSet& set, uint32_t i) {
        const ElementData& e = el(i);
        return e.tag < tag::kLast && (set[e.tag] & (1u << e.namespace_)) != 0;
    }
    NodeList& children_of(uint32_t i);
    // Adding a node can move the whole vector, so a reference from node() or el() taken before
    // this call must not be used after it. Indices stay valid, which is why the parser passes
    // indices around.
    uint32_t add_node(ParseNode n) {
        nodes().push_back(std::move(n));
        return static_cast<uint32_t>(nodes().size() - 1);
    }
    // A new node of `type` at the end of the vector, its data of kind `Data`
    // made in place.
    template <class Data>
    Data& new_node(NodeType type, uint32_t& index) {
        // The index is read before the node is added. The returned reference is good until the
        // next node is added.
        index = static_cast<uint32_t>(nodes().size());
        // Made with its data in place: no document data built and torn down.
        ParseNode& n = nodes().emplace_back(std::nullopt, NodeData(std::in_place_type<Data>), type);
        return *std::get_if<Data>(&n.data);
    }
    void insert_at(uint32_t n, Location loc);
    void append_child(uint32_t parent, uint32_t n) { insert_at(n, Location{parent, std::nullopt}); }
    void remove_from_parent(uint32_t n);
    Location insertion_location(std::optional<uint32_t> override_target = std::nullopt);
    uint32_t create_element_for_token(uint32_t ns);
    uint32_t insert_html_element();
    uint32_t insert_implied_element(uint32_t t, uint32_t flag);
    void insert_comment(uint32_t parent);
    void insert_character(int32_t cp, Kind kind);
    void flush_pending_text();
    std::optional<uint32_t> pop_current();
    void merge_attributes(uint32_t element);
    uint32_t clone_element(uint32_t n, uint32_t flag);
    bool add_tree_error();
    // The name of an element as it compares with tag names: the table name, or
    // for an unknown tag its name as written in the source.
    std::string_view element_name(uint32_t i);
    std::string_view token_tag_name();
    // The element is the one the current end tag names: the same tag number,
    // and for unknown tags the same name.
    bool matches_end_tag(uint32_t i);

    // ---- Stack and list ----
    uint32_t current() {
        // Handlers reach for the current node without testing the stack, so an empty stack stops
        // the process here; code that can meet one tests open_ first.
        if (open_.empty()) invariant_failed("an open element");
        return open_.back();
    }
    // Searches from the top, where recently opened elements are.
    std::optional<size_t> stack_index(uint32_t n) {
        for (size_t i = open_.size(); i-- > 0;)
            if (open_[i] == n) return i;
        return std::nullopt;
    }
    std::optional<size_t> list_index(uint32_t n) {
        for (size_t i = active_formatting_.size(); i-- > 0;)
            if (active_formatting_[i] == n) return i;
        return std::nullopt;
    }
    // Looks through the whole stack, not just a scope.
    bool template_open() {
        for (uint32_t n : open_)
            if (is_html(n, T::Template)) return true;
        return false;
    }
    bool in_scope(uint32_t t, const TagSet& boundary);
    bool any_in_scope(const TagSet& targets, const TagSet& boundary);
    bool node_in_scope(uint32_t n, const TagSet& boundary);
    bool in_select_scope(uint32_t t);
    void generate_implied_end_tags(uint32_t except = tag::kLast);
    void generate_implied_end_tags_thoroughly();
    void pop_until(uint32_t t);
    void pop_until_any(const TagSet& set);
    void pop_until_node(uint32_t n);
    void close_element(uint32_t t);
    void close_p_in_button_scope() {
        if (in_scope(T::P, kButtonScope)) close_element(T::P);
    }
    // Relies on an html or template element further down the stack to end the loop; current()
    // stops the process if the stack runs empty.
    void clear_stack_back_to(const TagSet& context) {
        while (!in_set(context, current())) pop_current();
    }
    void push_active_formatting(uint32_t n);
    void reconstruct_active_formatting();
    void clear_active_formatting_to_marker();
    void reset_insertion_mode();
    void generic_text_element(uint32_t state);

    // ---- Token ----
    Kind kind() const { return token_.kind; }
    bool is_start(uint32_t t) const {
        return token_.kind == Kind::StartTag && as_start_tag(token_).tag == t;
    }
    bool is_end(uint32_t t) const {
        return token_.kind == Kind::EndTag && as_end_tag(token_).tag == t;
    }
    bool is_start_in(const TagSet& s) const {
        return token_.kind == Kind::StartTag && s[as_start_tag(token_).tag] & kInHtml;
    }
    bool is_end_in(const TagSet& s) const {
        return token_.kind == Kind::EndTag && s[as_end_tag(token_).tag] & kInHtml;
    }
    // Tokens that are not tags give the same number as tags with an unknown name, so the token
    // kind has to be checked wherever that matters.
    uint32_t token_tag() const {
        if (token_.kind == Kind::StartTag) return as_start_tag(token_).tag;
        if (token_.kind == Kind::EndTag) return as_end_tag(token_).tag;
        return tag::kUnknown;
    }
    bool self_closing() const { return as_start_tag(token_).is_self_closing != 0; }
    // Marks the "/" of a self-closing tag as meaningful. Where no rule calls this, as for <div/>,
    // run() records an error.
    void acknowledge() { self_closing_acknowledged_ = 1; }
    // Only for tokens that carry CharacterData; callers have checked the kind, because std::get
    // throws for another payload.
    int32_t code_point() const { return std::get<CharacterData>(token_.payload).code_point; }
    bool is_character_kind() const {
        return kind() == Kind::Whitespace || kind() == Kind::Character || kind() == Kind::Cdata;
    }

    // ---- Dispatch ----
    // The first rules of several insertion modes: white space and comments are
    // inserted, a DOCTYPE is a parse error and ignored. True when the token was
    // one of these.
    bool took_space_comment_or_doctype();
    void handle_token();
    bool use_insertion_mode_rules();
    void process(uint32_t mode);
    void count(uint32_t slot) { saturating_add(out_.statistics[slot], 1); }
    void take_text_run();

    void handle_initial();
    void handle_before_html();
    void handle_before_head();
    void handle_in_head();
    void handle_in_head_noscript();
    void handle_after_head();
    void handle_in_body();
    void in_body_start_tag();
    void in_body_end_tag();
    void in_body_any_other_end_tag();
    void handle_text();
    void handle_in_table();
    void handle_in_table_text();
    void handle_in_caption();
    void handle_in_column_group();
    void handle_in_table_body();
    void handle_in_row();
    void handle_in_cell();
    void close_cell();
    void handle_in_select();
    void handle_in_select_in_table();
    void handle_in_template();
    void handle_after_body();
    void handle_in_frameset();
    void handle_after_frameset();
    void handle_after_after_body();
    void handle_after_after_frameset();
    void handle_foreign_content();
    void insert_foreign_element(uint32_t ns);
    void insert_foreign_start_tag(uint32_t ns);
    void adjust_mathml_attributes();
    void adjust_svg_attributes();
    void adjust_foreign_attributes();
    // Inside these elements text and most start tags follow the HTML rules, as
    // use_insertion_mode_rules decides.
    bool is_mathml_text_integration_point(uint32_t n) {
        const ElementData& e = el(n);
        return e.namespace_ == kNamespaceMathMl &&
               (e.tag == T::Mi || e.tag == T::Mo || e.tag == T::Mn || e.tag == T::Ms ||
                e.tag == T::Mtext);
    }
    bool is_html_integration_point(uint32_t n);
    // False when the end tag is to be handled as any other end tag.
    bool adoption_agency(uint32_t subject);
    // For elements whose end tag is met without a pop: body and html stay open behind their end
    // tags, and a form is taken out of the middle of the stack.
    void record_end_tag(uint32_t element) {
        ElementData& e = el(element);
        e.end_tag = token_.source_span;
        e.end_position = token_.position;
    }
    void finish();

    std::string_view source_;
    // Declared before tokenizer_, which is constructed from out_.errors; members are initialized
    // in this order.
    ParseOutput out_;
    Tokenizer tokenizer_;
    // Survives reprocessing unchanged except for its attributes, which move into the first element
    // created from it.
    HtmlToken token_;
    std::vector<ParseAttribute> clone_attributes_;  // a clone's, on their way into the tree

    std::optional<uint32_t> document_element_;
    std::optional<uint32_t> head_element_;
    // The form an end tag will close. While it is set, a further form start tag outside templates
    // is ignored; forms inside templates do not touch it.
    std::optional<uint32_t> form_element_;
    // The stack of open elements as node indices: html at the front, the current node at the back.
    std::vector<uint32_t> open_;
    // Formatting elements to be reopened, oldest first, with kMarker entries that fence off cells,
    // captions, templates and objects.
    std::vector<uint32_t> active_formatting_;
    // One mode for each open template, innermost last; reset_insertion_mode returns to it.
    std::vector<uint32_t> template_modes_;
    std::string pending_text_;
    uint32_t pending_text_start_ = 0;
    SourcePosition pending_text_position_;
    NodeType pending_text_type_ = NodeType::Whitespace;
    uint32_t mode_ = kInitial;
    // The mode to go back to after text mode or table text mode. One field serves both because
    // table text mode restores mode_ before the tag that ends it is handled.
    uint32_t original_mode_ = kInitial;
    // Counts up with each clone; run() stops the parse when it passes a limit that depends on the
    // source length.
    uint32_t clone_budget_ = 0;
    uint8_t reprocess_ = 0;
    uint8_t self_closing_acknowledged_ = 1;
    // Says that a frameset may still replace the body. It starts at 1, content clears it, and
    // nothing sets it again.
    uint8_t frameset_ok_ = 1;
    uint8_t ignore_next_lf_ = 0;
    // Set only around the handling of misplaced table content, and cleared right after.
    uint8_t foster_parenting_ = 0;
    uint8_t body_end_tag_seen_ = 0;
    uint8_t html_end_tag_seen_ = 0;
};

// Sizes the stores from one scan of the source, then adds the document node. That node has to be
// first: index 0 is taken as the document throughout the parser.
Parser::Parser(std::string_view source) : source_(source), out_(), tokenizer_(source, out_.errors) {
    out_.errors.max_errors = -1;
    // Each element comes from a tag and each text node lies before one (or at
    // the end), so two nodes per "<" that may open a tag is room for nearly
    // every page without the vector growing as the tree is built. A node takes
    // at least a few bytes of the page, so the room never goes past one node
    // per four bytes, whatever the text holds.
    size_t tags = 0;
    const char* const end = source.data() + source.size();
    for (const char* p = source.data(); p != end;) {
        const void* found = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (!found) break;
        p = static_cast<const char*>(found) + 1;
        if (p == end) break;
        // Setting bit 0x20 folds ASCII capitals to small letters, so one range test covers both.
        const char folded = static_cast<char>(*p | 0x20);
        if ((folded >= 'a' && folded <= 'z') || *p == '/' || *p == '!') ++tags;
    }
    // Example: 4000 bytes with 300 possible tags give min(600, 1000) + 16 = 616 nodes, then 924
    // child entries and room for 154 attributes. The 16 covers short texts, whose implied html,
    // head and body have no tag to be counted.
    const size_t expected_nodes = std::min(2 * tags, source.size() / 4) + 16;
    nodes().reserve(expected_nodes);
    // Every node but the document is one parent's child; runs of four and
    // doubling leave some room beside them.
    out_.child_lists = NodeArena(expected_nodes + expected_nodes / 2);
    // Most elements carry an attribute or two; the chunks grow from here.
    out_.attribute_blocks = AttributeHeap(expected_nodes / 4);
    ParseNode document;
    document.data = DocumentData{};
    document.node_type = NodeType::Document;
    document.parse_flags = kParseFlagCreatedByParser;
    nodes().push_back(std::move(document));
    token_.source_span = SourceSpan{};
}

// ---- Node operations -------------------------------------------------------------

NodeList& Parser::children_of(uint32_t i) {
    // Only document and element nodes have children; asking for those of a text node stops the
    // process.
    ParseNode& n = node(i);
    if (auto* d = std::get_if<DocumentData>(&n.data)) return d->children;
    if (auto* e = std::get_if<ElementData>(&n.data)) return e->children;
    invariant_failed("a node with children");
}

// The node must not have a parent at this point, because its old parent's list is not touched.
// Callers that move a node use remove_from_parent first.
void Parser::insert_at(uint32_t n, Location loc) {
    NodeList& children = children_of(loc.parent);
    ParseNode& inserted = node(n);
    inserted.parent = loc.parent;
    if (!loc.before || *loc.before >= children.size()) {
        // Appended, as nearly every node is: no sibling moves.
        inserted.index_in_parent = static_cast<uint32_t>(children.size());
        out_.child_lists.push_back(children, n);
        return;
    }
    // The siblings behind the new node shift by one, so their stored indices are rewritten
    // together with its own. Inserting 9 before index 1 of [5, 8] gives [5, 9, 8] with indices 0,
    // 1 and 2.
    const uint32_t at = *loc.before;
    out_.child_lists.insert(children, at, n);
    for (size_t i = at; i < children.size(); ++i)
        node(children[i]).index_in_parent = static_cast<uint32_t>(i);
}

// Unlinks the node and leaves it in the vector, since erasing it there would shift the indices of
// other nodes. A node without a parent is left as it is.
void Parser::remove_from_parent(uint32_t n) {
    ParseNode& child = node(n);
    if (!child.parent) return;
    NodeList& children = children_of(*child.parent);
    const uint32_t at = child.index_in_parent;
    // index_in_parent is trusted to find the child quickly; if it had gone stale, the erase would
    // drop a different child.
    if (at >= children.size() || children[at] != n)
        invariant_failed("a child listed at its index in its parent");
    out_.child_lists.erase(children, at);
    for (size_t i = at; i < children.size(); ++i)
        node(children[i]).index_in_parent = static_cast<uint32_t>(i);
    child.parent.reset();
    child.index_in_parent = kNotInserted;
}

// Gives the place for the next node: normally the end of the current node, or of `override_target`
// when the adoption agency passes its common ancestor. Foster parenting can move it out of a
// table.
Location Parser::insertion_location(std::optional<uint32_t> override_target) {
    uint32_t target;
    if (override_target) {
        target = *override_target;
    } else if (open_.empty() || !document_element_) {
        // Before the html element is recorded the document itself is the parent; this is how html
        // gets there.
        return Location{0, std::nullopt};
    } else {
        target = open_.back();
    }
    // Index 0 is the document, which has no element data, so it is ruled out before in_set reads
    // the tag.
    if (foster_parenting_ != 0 && target != 0 && in_set(kFosterTargets, target)) {
        std::optional<size_t> last_template, last_table;
        for (size_t i = open_.size(); i-- > 0;) {
            // Walking down from the top, the first hit of each kind is the innermost one.
            if (!last_template && is_html(open_[i], T::Template)) last_template = i;
            if (!last_table && is_html(open_[i], T::Table)) last_table = i;
        }
        if (!last_template && !last_table) return Location{open_[0], std::nullopt};
        // A template opened inside the innermost table takes the content as its last child
        // instead.
        if (last_template && (!last_table || *last_table < *last_template))
            return Location{open_[*last_template], std::nullopt};
        const ParseNode& table = node(open_[*last_table]);
        // Right before the table: for a table that is the third child of body this gives the body
        // and index 2.
        if (table.parent) return Location{*table.parent, table.index_in_parent};
        // The table is no longer in the tree, so the element below it on the stack takes the node.
        return Location{open_[*last_table - 1], std::nullopt};
    }
    return Location{target, std::nullopt};
}

// Builds the node without linking it; the callers insert it and push it on the stack. The
// attributes move out of the token, so rules that need to look at them must do so before this
// call.
uint32_t Parser::create_element_for_token(uint32_t ns) {
    StartTagData& start = take_start_tag(token_);
    uint32_t index;
    // Refers into the node vector, so no other node may be added while it is in use. An svg or
    // math element named template stays an ordinary element.
    ElementData& data = new_node<ElementData>(
        ns == kNamespaceHtml && start.tag == T::Template ? NodeType::Template : NodeType::Element,
        index);
    data.start_tag = token_.source_span;
    data.attributes = out_.attribute_blocks.take(start.attributes);
    tokenizer_.give_back_attributes(start.attributes);
    data.tag = start.tag;
    data.namespace_ = ns;
    data.start_position = token_.position;
    return index;
}

// The flush comes first: text read before the tag belongs in front of the new element, under the
// node that is current until the push.
uint32_t Parser::insert_html_element() {
    flush_pending_text();
    const uint32_t n = create_element_for_token(kNamespaceHtml);
    insert_at(n, insertion_location());
    open_.push_back(n);
    return n;
}

// Makes an element that no start tag stands for. start_tag stays absent, and the start position is
// that of the token that made the element necessary. `flag` tells why it was made.
uint32_t Parser::insert_implied_element(uint32_t t, uint32_t flag) {
    flush_pending_text();
    ElementData data;
    data.tag = t;
    data.namespace_ = kNamespaceHtml;
    data.start_position = token_.position;
    ParseNode n;
    n.node_type = t == T::Template ? NodeType::Template : NodeType::Element;
    n.data = std::move(data);
    n.parse_flags = kParseFlagCreatedByParser | flag;
    const uint32_t index = add_node(std::move(n));
    insert_at(index, insertion_location());
    open_.push_back(index);
    return index;
}

// The parent is passed in because comments after the body go to the html element or to the
// document, not to the current node.
void Parser::insert_comment(uint32_t parent) {
    flush_pending_text();
    TextData data;
    data.text_span = token_.source_span;
    data.text = std::get<CommentData>(token_.payload).text;
    data.start_position = token_.position;
    ParseNode n;
    n.node_type = NodeType::Comment;
    n.data = std::move(data);
    append_child(parent, add_node(std::move(n)));
}

// Only gathers the character; no node exists until flush_pending_text. The first character fixes
// the start offset and position of the run.
void Parser::insert_character(int32_t cp, Kind k) {
    if (pending_text_.empty()) {
        pending_text_start_ = token_.source_span.present != 0 ? token_.source_span.offset : 0;
        pending_text_position_ = token_.position;
    }
    platform::utf8::append(pending_text_, static_cast<uint32_t>(cp));
    // White space leaves the type alone, so a run stays Whitespace until a Character or Cdata
    // token joins it.
    if (k == Kind::Character) pending_text_type_ = NodeType::Text;
    if (k == Kind::Cdata) pending_text_type_ = NodeType::CData;
}

// Turns the gathered characters into a text node at the insertion location, or joins them to the
// text before it. It uses the current stack and current token, so it must run before either the
// stack changes or the run loses its place.
void Parser::flush_pending_text() {
    if (pending_text_.empty()) return;
    // The text ends where the current token starts: a run begun at offset 10 and flushed by a tag
    // at 15 has length 5. If the token lies before the run, the length is 0.
    const uint32_t end = token_.source_span.present != 0 ? token_.source_span.offset : 0;
    const SourceSpan text_span = SourceSpan::of(
        pending_text_start_, end > pending_text_start_ ? end - pending_text_start_ : 0);
    const NodeType type = pending_text_type_;
    // Reset here, so that the next run starts as white space again.
    pending_text_type_ = NodeType::Whitespace;
    const Location loc = insertion_location();
    // The document takes no text nodes, so text outside the html element is dropped.
    if (loc.parent == 0) {
        pending_text_.clear();
        return;
    }
    // Text that lands right after a text node joins it, as when foster
    // parenting puts a run beside the text before a table.
    const NodeList& siblings = children_of(loc.parent);
    // The index at which the text would be inserted; the node just before it is the candidate for
    // joining. With a table at index 2 under body, text in front of it can join child 1.
    const size_t at = loc.before && *loc.before < siblings.size() ? *loc.before : siblings.size();
    if (at > 0 && is_text_type(node(siblings[at - 1]).node_type)) {
        ParseNode& previous = node(siblings[at - 1]);
        TextData& before = std::get<TextData>(previous.data);
        before.text += pending_text_;
        pending_text_.clear();
        // Stretches the old span to the end of the new run, so it can also cover source between
        // the two pieces. A run that ends before the old text leaves the span alone.
        const uint32_t run_end = text_span.offset + text_span.length;
        if (run_end > before.text_span.offset)
            before.text_span.length = run_end - before.text_span.offset;
        // White space takes on the type of what joins it, added white space changes nothing, and a
        // mix of Text and CData becomes Text.
        if (previous.node_type == NodeType::Whitespace)
            previous.node_type = type;
        else if (type != NodeType::Whitespace && type != previous.node_type)
            previous.node_type = NodeType::Text;
        return;
    }
    // The node takes a copy of its own size; the gathering string keeps its room.
    uint32_t index;
    TextData& data = new_node<TextData>(type, index);
    data.text_span = text_span;
    data.text = pending_text_;
    data.start_position = pending_text_position_;
    pending_text_.clear();
    insert_at(index, loc);
}

// Unknown tags have no name in the table, so theirs is cut from the source at the start tag,
// bounded by the source length. An unknown element without a start tag gives an empty name.
std::string_view Parser::element_name(uint32_t i) {
    const ElementData& e = el(i);
    if (e.tag < tag::kUnknown) return tag::name(e.tag);
    if (e.start_tag.present == 0) return {};
    const SourceSpan s = tag::name_span_in_source(source_, e.start_tag);
    const size_t offset = std::min<size_t>(s.offset, source_.size());
    return source_.substr(offset, std::min<size_t>(s.length, source_.size() - offset));
}

std::string_view Parser::token_tag_name() {
    const uint32_t t = token_tag();
    if (t < tag::kUnknown) return tag::name(t);
    if (token_.source_span.present == 0) return {};
    const SourceSpan s = tag::name_span_in_source(source_, token_.source_span);
    const size_t offset = std::min<size_t>(s.offset, source_.size());
    return source_.substr(offset, std::min<size_t>(s.length, source_.size() - offset));
}

bool Parser::matches_end_tag(uint32_t i) {
    const uint32_t t = token_tag();
    if (tag_of(i) != t) return false;
    // Every name outside the table shares one number; compare the names.
    return t != tag::kUnknown || equals_ignoring_ascii_case(element_name(i), token_tag_name());
}

// Closes the current element and notes how it ended. The flush must precede the pop, because the
// text belongs inside the element being closed.
std::optional<uint32_t> Parser::pop_current() {
    flush_pending_text();
    if (open_.empty()) return std::nullopt;
    const uint32_t n = open_.back();
    open_.pop_back();
    ParseNode& pn = node(n);
    if (pn.node_type != NodeType::Element && pn.node_type != NodeType::Template) return n;
    // These had their end tag recorded when it was met; writing the current token over it would
    // lose the true end.
    if ((is_html(n, T::Body) && body_end_tag_seen_ != 0) ||
        (is_html(n, T::Html) && html_end_tag_seen_ != 0))
        return n;
    // An end tag can close several elements, and only the one it names counts as properly closed.
    // For <div><p>x</div>, the p gets the implied flag and the div does not.
    if (kind() == Kind::EndTag) {
        if (!(ns_of(n) == kNamespaceHtml && matches_end_tag(n)))
            pn.parse_flags |= kParseFlagEndTagImplied;
    } else {
        pn.parse_flags |= kParseFlagEndTagImplied;
    }
    ElementData& e = el(n);
    e.end_position = token_.position;
    // Under an end tag each closed element gets that tag's span, even when the tag names another
    // element, so the span has to be read together with the implied flag. Under other tokens the
    // span is absent.
    e.end_tag = kind() == Kind::EndTag ? token_.source_span : SourceSpan{};
    return n;
}

// For a repeated html or body tag: attributes the element already has keep their first value, and
// only new names are added. Growing the list moves it out of the attribute heap into a block of
// its own.
void Parser::merge_attributes(uint32_t element) {
    StartTagData& start = take_start_tag(token_);
    ElementData& e = el(element);
    for (ParseAttribute& a : start.attributes) {
        if (!find_attribute(e.attributes, a.name)) e.attributes.push_back(std::move(a));
    }
    tokenizer_.give_back_attributes(start.attributes);
}

// Makes an unlinked element with the tag, spans, positions and attributes of `n` but without its
// children. The clone and its source point at the same start tag in the text.
uint32_t Parser::clone_element(uint32_t n, uint32_t flag) {
    const ElementData& source = el(n);
    ElementData data;
    data.tag = source.tag;
    data.namespace_ = source.namespace_;
    data.start_tag = source.start_tag;
    data.end_tag = source.end_tag;
    data.start_position = source.start_position;
    data.end_position = source.end_position;
    // One vector is reused for each clone; its attributes are moved on into the heap below.
    clone_attributes_.clear();
    for (const ParseAttribute& a : source.attributes) {
        ParseAttribute& copy = clone_attributes_.emplace_back(a);
        copy.name = std::string(cut_at_nul(a.name));
        copy.value = std::string(cut_at_nul(a.value));
    }
    data.attributes = out_.attribute_blocks.take(clone_attributes_);
    // Each clone costs kCloneCost plus the length of its start tag, so many clones of a tag with
    // long attributes use up the budget sooner. Saturation keeps the counter from wrapping back
    // under the limit.
    const uint32_t cost = source.start_tag.present != 0 ? source.start_tag.length : 0;
    saturating_add(clone_budget_, kCloneCost);
    saturating_add(clone_budget_, cost);
    ParseNode c;
    c.node_type = node(n).node_type;
    // The clone is still open, so the mark for a missing end tag is not inherited.
    c.parse_flags =
        (node(n).parse_flags & ~kParseFlagEndTagImplied) | kParseFlagCreatedByParser | flag;
    c.data = std::move(data);
    // `source` refers into the node vector, so nothing may read it after this call.
    return add_node(std::move(c));
}

// Records the current token together with the mode and the tags of the whole open stack, so the
// moment of the call matters: the error shows mode_ and open_ as they are now.
bool Parser::add_tree_error() {
    TreeConstructionDetail detail;
    detail.open_element_tags.reserve(open_.size());
    for (uint32_t n : open_) detail.open_element_tags.push_back(tag_of(n));
    detail.token_type = static_cast<uint32_t>(kind());
    detail.token_tag = token_tag();
    detail.insertion_mode = mode_;
    ParseError error;
    if (token_.source_span.present != 0) error.source_offset = token_.source_span.offset;
    error.detail = std::move(detail);
    error.kind = kErrorTreeConstruction;
    error.position = token_.position;
    const size_t before = out_.errors.errors.size();
    out_.errors.push(std::move(error));
    // Tells whether the list really grew. run() changes the kind of the last error and must not
    // touch an older one.
    return out_.errors.errors.size() > before;
}

// ---- Stack of open elements ----------------------------------------------------------

bool Parser::in_scope(uint32_t t, const TagSet& boundary) {
    // Walks down from the current node. With html, body, p and button open, a p is in default
    // scope but not in button scope, because the button ends that search.
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        // The target is tested before the boundary, so an element that is itself a boundary, such
        // as a table in table scope, is still found.
        if (is_html(n, t)) return true;
        if (in_set(boundary, n)) return false;
    }
    return false;
}

// As in_scope, but any HTML element from `targets` will do, such as any heading or any table
// section.
bool Parser::any_in_scope(const TagSet& targets, const TagSet& boundary) {
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        if (ns_of(n) == kNamespaceHtml && in_set(targets, n)) return true;
        if (in_set(boundary, n)) return false;
    }
    return false;
}

// Looks for this very node rather than a tag, since another element of the same name may be open
// above it.
bool Parser::node_in_scope(uint32_t target, const TagSet& boundary) {
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        if (n == target) return true;
        if (in_set(boundary, n)) return false;
    }
    return false;
}

// Works the other way round from in_scope: everything ends the search except optgroup and option,
// so a select is found only through those two.
bool Parser::in_select_scope(uint32_t t) {
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        if (is_html(n, t)) return true;
        if (!is_html(n, T::Optgroup) && !is_html(n, T::Option)) return false;
    }
    return false;
}

// Closes elements whose end tag may be left out, down to the first that needs one. `except` keeps
// the element that is about to be closed by name: with dl, dd and p open and dd excepted, only the
// p goes.
void Parser::generate_implied_end_tags(uint32_t except) {
    while (!open_.empty() && in_set(kImpliedEndTags, current()) && !is_html(current(), except))
        pop_current();
}

void Parser::generate_implied_end_tags_thoroughly() {
    while (!open_.empty() && in_set(kImpliedEndTagsThorough, current())) pop_current();
}

// Pops through the first HTML element with this tag, that element included. Without such an
// element the whole stack is emptied, so callers first make sure that it is open.
void Parser::pop_until(uint32_t t) {
    while (!open_.empty()) {
        const uint32_t n = *pop_current();
        if (is_html(n, t)) return;
    }
}

void Parser::pop_until_any(const TagSet& set) {
    while (!open_.empty()) {
        const uint32_t n = *pop_current();
        if (ns_of(n) == kNamespaceHtml && in_set(set, n)) return;
    }
}

// Needed where the tag would be ambiguous: the given node is popped, not a namesake above it.
void Parser::pop_until_node(uint32_t target) {
    while (!open_.empty()) {
        if (*pop_current() == target) return;
    }
}

// The common end of an element known to be in scope: close what may close silently, report
// whatever else is still open above it, then pop through it.
void Parser::close_element(uint32_t t) {
    generate_implied_end_tags(t);
    if (!is_html(current(), t)) add_tree_error();
    pop_until(t);
}

// ---- List of active formatting elements ----------------------------------------------

void Parser::push_active_formatting(uint32_t n) {
    // Keeps at most three equal entries after the last marker. Equal means same tag, namespace and
    // attributes, in whatever order the attributes come.
    const ElementData& e = el(n);
    size_t count = 0;
    std::optional<size_t> earliest;
    for (size_t i = active_formatting_.size(); i-- > 0;) {
        const uint32_t entry = active_formatting_[i];
        // A marker is not a node, so this test has to come before el().
        if (entry == kMarker) break;
        const ElementData& other = el(entry);
        if (other.tag != e.tag || other.namespace_ != e.namespace_ ||
            other.attributes.size() != e.attributes.size())
            continue;
        bool same = true;
        for (const ParseAttribute& a : e.attributes) {
            // The counts already match, so finding each attribute with the same value in the other
            // list is enough for equality.
            const std::optional<uint32_t> at = find_attribute(other.attributes, a.name);
            if (!at || other.attributes[*at].value != a.value) {
                same = false;
                break;
            }
        }
        if (!same) continue;
        ++count;
        // The walk goes backwards, so the last match recorded is the oldest one.
        earliest = i;
    }
    // With four nested <b> tags the fourth pushes the first out of the list. That b stays on the
    // open stack; it just will not be reopened again.
    if (count >= 3)
        active_formatting_.erase(active_formatting_.begin() + static_cast<ptrdiff_t>(*earliest));
    active_formatting_.push_back(n);
}

// Reopens formatting elements that were closed by something other than their own end tag. After
// <p><b><i>x</p>y, neither b nor i is open; clones of both are made in the body and y goes into
// the new i.
void Parser::reconstruct_active_formatting() {
    if (active_formatting_.empty()) return;
    const uint32_t last = active_formatting_.back();
    // Runs before body text and many tags, so the usual case leaves early: a marker or an open
    // element at the end of the list means there is nothing to do.
    if (last == kMarker || stack_index(last)) return;
    size_t i = active_formatting_.size() - 1;
    // Steps back to the oldest entry to reopen, the one right after a marker or after an element
    // that is still open.
    while (i > 0) {
        const uint32_t previous = active_formatting_[i - 1];
        if (previous == kMarker || stack_index(previous)) break;
        --i;
    }
    flush_pending_text();
    for (; i < active_formatting_.size(); ++i) {
        // Clones are made oldest first, each nested in the one before through the stack. The clone
        // takes over the list entry, so a later end tag finds the open copy.
        const uint32_t clone = clone_element(active_formatting_[i], kParseFlagReconstructed);
        insert_at(clone, insertion_location());
        open_.push_back(clone);
        active_formatting_[i] = clone;
    }
}

// Removes the marker as well. Without a marker the list is emptied.
void Parser::clear_active_formatting_to_marker() {
    while (!active_formatting_.empty()) {
        const uint32_t entry = active_formatting_.back();
        active_formatting_.pop_back();
        if (entry == kMarker) return;
    }
}

// Derives the mode from the open elements, for use after a select, table or template was closed
// and mode_ no longer fits the stack. The first element from the top that decides wins.
void Parser::reset_insertion_mode() {
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        const bool last = i == 0;
        // SVG and MathML elements do not decide the mode, whatever their tag number.
        if (ns_of(n) != kNamespaceHtml) {
            if (last) break;
            continue;
        }
        switch (tag_of(n)) {
            case T::Select:
                if (!last) {
                    // Looks below the select for a table, up to the nearest template; if there is
                    // one, table tags must be able to close the select.
                    for (size_t j = i; j-- > 1;) {
                        if (is_html(open_[j], T::Template)) break;
                        if (is_html(open_[j], T::Table)) {
                            mode_ = kInSelectInTable;
                            return;
                        }
                    }
                }
                mode_ = kInSelect;
                return;
            case T::Td:
            case T::Th:
                if (!last) {
                    mode_ = kInCell;
                    return;
                }
                break;
            case T::Tr:
                mode_ = kInRow;
                return;
            case T::Tbody:
            case T::Thead:
            case T::Tfoot:
                mode_ = kInTableBody;
                return;
            case T::Caption:
                mode_ = kInCaption;
                return;
            case T::Colgroup:
                mode_ = kInColumnGroup;
                return;
            case T::Table:
                mode_ = kInTable;
                return;
            case T::Template:
                // The top entry belongs to the innermost open template; a template end tag has
                // removed its own entry before this is called.
                mode_ = template_modes_.empty() ? kInBody : template_modes_.back();
                return;
            case T::Head:
                if (!last) {
                    mode_ = kInHead;
                    return;
                }
                break;
            case T::Body:
                mode_ = kInBody;
                return;
            case T::Frameset:
                mode_ = kInFrameset;
                return;
            case T::Html:
                // With only html open, the head either lies behind us or has not been seen yet.
                mode_ = head_element_ ? kAfterHead : kBeforeHead;
                return;
            default:
                break;
        }
        if (last) break;
    }
    mode_ = kInBody;
}

// Inserts the element and lets the tokenizer read its content as plain text in the given state.
// mode_ is the mode of the parse, not of the rules in use, so a title met in body through the in
// head rules returns to body.
void Parser::generic_text_element(uint32_t state) {
    insert_html_element();
    tokenizer_.set_state(state);
    original_mode_ = mode_;
    mode_ = kText;
}

// ---- Dispatch ---------------------------------------------------------------------------

bool Parser::is_html_integration_point(uint32_t n) {
    // Places in foreign content where HTML starts again: three SVG elements, and annotation-xml
    // when its encoding attribute names HTML or XHTML.
    const ElementData& e = el(n);
    if (e.namespace_ == kNamespaceSvg)
        return e.tag == T::Foreignobject || e.tag == T::Desc || e.tag == T::Title;
    if (e.namespace_ != kNamespaceMathMl || e.tag != T::AnnotationXml) return false;
    const std::optional<uint32_t> at = find_attribute(e.attributes, "encoding");
    if (!at) return false;
    const std::string_view v = cut_at_nul(e.attributes[*at].value);
    return equals_ignoring_ascii_case(v, "text/html") ||
           equals_ignoring_ascii_case(v, "application/xhtml+xml");
}

// Chooses between the HTML modes and the foreign rules by the current node and the token. False is
// returned only when an SVG or MathML element is current.
bool Parser::use_insertion_mode_rules() {
    if (open_.empty()) return true;
    const uint32_t n = current();
    if (ns_of(n) == kNamespaceHtml) return true;
    const Kind k = kind();
    if (k == Kind::Eof) return true;
    // Comments, DOCTYPEs and end tags are not in this group, so inside foreign elements they go to
    // the foreign rules.
    const bool text_like = k == Kind::Whitespace || k == Kind::Character || k == Kind::Null;
    if (is_mathml_text_integration_point(n)) {
        // These two tags stay MathML even inside a text integration point.
        if (k == Kind::StartTag && !is_start(T::Mglyph) && !is_start(T::Malignmark)) return true;
        if (text_like) return true;
    }
    if (ns_of(n) == kNamespaceMathMl && tag_of(n) == T::AnnotationXml && is_start(T::Svg))
        return true;
    if (is_html_integration_point(n) && (k == Kind::StartTag || text_like)) return true;
    return false;
}

bool Parser::took_space_comment_or_doctype() {
    switch (kind()) {
        case Kind::Whitespace:
            insert_character(code_point(), kind());
            return true;
        case Kind::Comment:
            insert_comment(current());
            return true;
        case Kind::Doctype:
            add_tree_error();
            return true;
        default:
            return false;
    }
}

// Decides afresh each time a token is processed again, since the current node may have changed
// from HTML to foreign or back.
void Parser::handle_token() {
    if (use_insertion_mode_rules()) {
        process(mode_);
    } else {
        count(kForeignStatisticsBase + static_cast<uint32_t>(kind()));
        handle_foreign_content();
    }
}

// Runs the rules of `mode` on the current token and leaves mode_ alone. Handlers call it to borrow
// the rules of another mode, so `mode` and mode_ can differ.
void Parser::process(uint32_t mode) {
    // Borrowed rules count too: a character in a cell is counted in 14 * 9 + kind for the cell and
    // again in 6 * 9 + kind for the body rules.
    count(mode * kTokenKinds + static_cast<uint32_t>(kind()));
    switch (mode) {
        case kInitial:
            return handle_initial();
        case kBeforeHtml:
            return handle_before_html();
        case kBeforeHead:
            return handle_before_head();
        case kInHead:
            return handle_in_head();
        case kInHeadNoscript:
            return handle_in_head_noscript();
        case kAfterHead:
            return handle_after_head();
        case kInBody:
            return handle_in_body();
        case kText:
            return handle_text();
        case kInTable:
            return handle_in_table();
        case kInTableText:
            return handle_in_table_text();
        case kInCaption:
            return handle_in_caption();
        case kInColumnGroup:
            return handle_in_column_group();
        case kInTableBody:
            return handle_in_table_body();
        case kInRow:
            return handle_in_row();
        case kInCell:
            return handle_in_cell();
        case kInSelect:
            return handle_in_select();
        case kInSelectInTable:
            return handle_in_select_in_table();
        case kInTemplate:
            return handle_in_template();
        case kAfterBody:
            return handle_after_body();
        case kInFrameset:
            return handle_in_frameset();
        case kAfterFrameset:
            return handle_after_frameset();
        case kAfterAfterBody:
            return handle_after_after_body();
        case kAfterAfterFrameset:
            return handle_after_after_frameset();
        default:
            invariant_failed("an insertion mode below 23");
    }
}

// ---- Initial, before html, before head, in head, after head ------------------------------------

void Parser::handle_initial() {
    // White space before the DOCTYPE is dropped, and comments become children of the document.
    switch (kind()) {
        case Kind::Whitespace:
            return;
        case Kind::Comment:
            return insert_comment(0);
        case Kind::Doctype: {
            const DoctypeData& doctype = as_doctype(token_);
            DocumentData& d = std::get<DocumentData>(node(0).data);
            d.has_doctype = 1;
            d.doctype_name = doctype.name;
            d.public_identifier = doctype.public_identifier;
            d.system_identifier = doctype.system_identifier;
            d.quirks_mode = compute_document_mode(doctype);
            mode_ = kBeforeHtml;
            // The mode has already moved on, so the error carries kBeforeHtml as its insertion
            // mode.
            if (!check_doctype(doctype)) add_tree_error();
            return;
        }
        default:
            // No DOCTYPE came first: the document is in quirks mode, and the token is handled
            // again where html is expected.
            add_tree_error();
            std::get<DocumentData>(node(0).data).quirks_mode = kQuirks;
            mode_ = kBeforeHtml;
            reprocess_ = 1;
    }
}

void Parser::handle_before_html() {
    switch (kind()) {
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Comment:
            return insert_comment(0);
        case Kind::Whitespace:
            return;
        default:
            break;
    }
    // The stack is still empty, so the element becomes a child of the document. It is recorded
    // after that, and from then on nodes go to the current element.
    if (is_start(T::Html)) {
        const uint32_t n = insert_html_element();
        document_element_ = n;
        out_.root = n;
        mode_ = kBeforeHead;
        return;
    }
    // Only these four end tags are strong enough to create the html element; others are ignored
    // with an error.
    if (kind() == Kind::EndTag && !is_end(T::Head) && !is_end(T::Body) && !is_end(T::Html) &&
        !is_end(T::Br)) {
        add_tree_error();
        return;
    }
    // Any other token, the end of the input included, implies html and is then seen again. Even an
    // empty text therefore yields an html element.
    const uint32_t n = insert_implied_element(T::Html, kParseFlagImplied);
    document_element_ = n;
    out_.root = n;
    mode_ = kBeforeHead;
    reprocess_ = 1;
}

void Parser::handle_before_head() {
    switch (kind()) {
        case Kind::Whitespace:
            return;
        case Kind::Comment:
            return insert_comment(current());
        case Kind::Doctype:
            add_tree_error();
            return;
        default:
            break;
    }
    // An html start tag is not merged here: it gets the implied head like any
    // other token and is handled in head (which hands it to the in body rules).
    if (is_start(T::Head)) {
        head_element_ = insert_html_element();
        mode_ = kInHead;
        return;
    }
    // As before html: other end tags are ignored, and everything that gets past this test implies
    // a head.
    if (kind() == Kind::EndTag && !is_end(T::Head) && !is_end(T::Body) && !is_end(T::Html) &&
        !is_end(T::Br)) {
        add_tree_error();
        return;
    }
    head_element_ = insert_implied_element(T::Head, kParseFlagImplied);
    mode_ = kInHead;
    reprocess_ = 1;
}

// Also run for other modes, which hand over only tokens that one of the branches below finishes.
// Any other token would reach the end of the function, which pops the current node as if it were
// the head.
void Parser::handle_in_head() {
    if (took_space_comment_or_doctype()) return;
    if (kind() == Kind::StartTag) {
        switch (token_tag()) {
            case T::Html:
                return process(kInBody);
            case T::Base:
            case T::Basefont:
            case T::Bgsound:
            case T::Link:
            case T::Meta:
                // Void elements: opened so that they are placed like any other, and closed at
                // once.
                insert_html_element();
                pop_current();
                acknowledge();
                return;
            case T::Title:
                return generic_text_element(kStateRcdata);
            case T::Noframes:
            case T::Style:
                return generic_text_element(kStateRawtext);
            case T::Noscript:
                // The content is parsed as markup under restricted rules, not read as raw text.
                insert_html_element();
                mode_ = kInHeadNoscript;
                return;
            case T::Script:
                return generic_text_element(kStateScriptData);
            case T::Template:
                insert_html_element();
                // The marker keeps formatting elements from outside the template from being
                // reopened inside it. Marker and mode entry are both removed by the template's end
                // tag or at the end of the input.
                active_formatting_.push_back(kMarker);
                frameset_ok_ = 0;
                mode_ = kInTemplate;
                template_modes_.push_back(kInTemplate);
                return;
            case T::Head:
                add_tree_error();
                return;
            default:
                break;
        }
    } else if (kind() == Kind::EndTag) {
        switch (token_tag()) {
            case T::Head:
                pop_current();
                mode_ = kAfterHead;
                return;
            // These close the head like a token that does not belong here, and are then handled in
            // the next mode.
            case T::Body:
            case T::Html:
            case T::Br:
                break;
            case T::Template:
                if (!template_open()) {
                    add_tree_error();
                    return;
                }
                // A template can hold half-open table parts, so a wider set of elements is closed
                // silently than for other end tags.
                generate_implied_end_tags_thoroughly();
                if (!is_html(current(), T::Template)) add_tree_error();
                pop_until(T::Template);
                clear_active_formatting_to_marker();
                // Removed before the reset, so that an outer template's mode is on top when
                // reset_insertion_mode reads it.
                if (!template_modes_.empty()) template_modes_.pop_back();
                reset_insertion_mode();
                return;
            default:
                add_tree_error();
                return;
        }
    }
    // The token belongs to a later part of the page: close the head and look at it again after the
    // head.
    pop_current();
    mode_ = kAfterHead;
    reprocess_ = 1;
}

void Parser::handle_in_head_noscript() {
    switch (kind()) {
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Whitespace:
        case Kind::Comment:
            // The current node is still the noscript element, so the borrowed rules insert there.
            return process(kInHead);
        default:
            break;
    }
    if (is_start(T::Html)) return process(kInBody);
    if (is_end(T::Noscript)) {
        pop_current();
        mode_ = kInHead;
        return;
    }
    if (is_start(T::Basefont) || is_start(T::Bgsound) || is_start(T::Link) || is_start(T::Meta) ||
        is_start(T::Noframes) || is_start(T::Style))
        return process(kInHead);
    if (is_start(T::Head) || is_start(T::Noscript) || (kind() == Kind::EndTag && !is_end(T::Br))) {
        add_tree_error();
        return;
    }
    // Other content ends the noscript early and is handled again in the head.
    add_tree_error();
    pop_current();
    mode_ = kInHead;
    reprocess_ = 1;
}

void Parser::handle_after_head() {
    if (took_space_comment_or_doctype()) return;
    if (kind() == Kind::StartTag) {
        switch (token_tag()) {
            case T::Html:
                return process(kInBody);
            case T::Body:
                insert_html_element();
                // An explicit body tag rules out a frameset; a body implied below leaves the
                // question open.
                frameset_ok_ = 0;
                mode_ = kInBody;
                return;
            case T::Frameset:
                insert_html_element();
                mode_ = kInFrameset;
                return;
            case T::Base:
            case T::Basefont:
            case T::Bgsound:
            case T::Link:
            case T::Meta:
            case T::Noframes:
            case T::Script:
            case T::Style:
            case T::Template:
            case T::Title: {
                // Head elements met between head and body are still placed in the head: it goes
                // back on the stack for this one tag and is taken off again.
                add_tree_error();
                if (!head_element_) break;
                const uint32_t head = *head_element_;
                // Text gathered after the head belongs where it was met, not in the
                // head that is reopened for this one tag.
                flush_pending_text();
                open_.push_back(head);
                process(kInHead);
                // Found by search rather than popped, because a title, script or template may now
                // be open above it. The stack html, head, title becomes html, title, and the title
                // stays a child of the head.
                if (const std::optional<size_t> at = stack_index(head))
                    open_.erase(open_.begin() + static_cast<ptrdiff_t>(*at));
                return;
            }
            case T::Head:
                add_tree_error();
                return;
            default:
                break;
        }
    } else if (kind() == Kind::EndTag) {
        if (is_end(T::Template)) return process(kInHead);
        if (!is_end(T::Body) && !is_end(T::Html) && !is_end(T::Br)) {
            add_tree_error();
            return;
        }
    }
    // Anything else starts the body without a tag and is then handled there.
    insert_implied_element(T::Body, kParseFlagImplied);
    mode_ = kInBody;
    reprocess_ = 1;
}

// ---- In body -------------------------------------------------------------------------------

void Parser::handle_in_body() {
    switch (kind()) {
        case Kind::Null:
            add_tree_error();
            return;
        case Kind::Whitespace:
            // Reopening comes before the character, which then lands inside the reopened elements.
            reconstruct_active_formatting();
            insert_character(code_point(), kind());
            return;
        case Kind::Character:
        case Kind::Cdata:
            reconstruct_active_formatting();
            insert_character(code_point(), kind());
            // Only visible text and CDATA rule out a later frameset; white space above does not.
            frameset_ok_ = 0;
            return;
        case Kind::Comment:
            return insert_comment(current());
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Eof:
            // At the end of the input each offending element gets an error of its own, whereas a
            // body end tag reports just the first one.
            for (uint32_t n : open_)
                if (!(ns_of(n) == kNamespaceHtml && in_set(kMayStayOpenAtEof, n))) add_tree_error();
            // Closes the innermost template and asks for the token again, so nested templates are
            // closed one per round.
            if (!template_modes_.empty()) process(kInTemplate);
            return;
        case Kind::StartTag:
            return in_body_start_tag();
        case Kind::EndTag:
            return in_body_end_tag();
    }
}

void Parser::in_body_start_tag() {
    const uint32_t t = token_tag();
    // Unknown names are not looked up in the sets; they fall through to the default case below as
    // ordinary elements.
    if (t < tag::kUnknown) {
        // mode_ stays as it is, so after a script or style the parse goes on in the body.
        if (kHeadStartTags[t] & kInHtml) return process(kInHead);
        if (kBlockStartTags[t] & kInHtml) {
            close_p_in_button_scope();
            insert_html_element();
            return;
        }
        if (kHeadings[t] & kInHtml) {
            close_p_in_button_scope();
            // Headings do not nest: in <h1>a<h2>b the h1 is closed and the h2 becomes its sibling.
            if (in_set(kHeadings, current()) && ns_of(current()) == kNamespaceHtml) {
                add_tree_error();
                pop_current();
            }
            insert_html_element();
            return;
        }
        if (kFormatting[t] & kInHtml) {
            // Elements left open by earlier markup are reopened first, so the new one nests inside
            // them. It joins the list after its insertion, when its node index is known.
            reconstruct_active_formatting();
            push_active_formatting(insert_html_element());
            return;
        }
        if (kVoidPhrasing[t] & kInHtml) {
            reconstruct_active_formatting();
            insert_html_element();
            pop_current();
            acknowledge();
            frameset_ok_ = 0;
            return;
        }
        if (kIgnoredInBody[t] & kInHtml) {
            add_tree_error();
            return;
        }
    }
    switch (t) {
        case T::Html:
            add_tree_error();
            // Inside a template a repeated html tag has no effect beyond the error.
            if (!template_open() && !open_.empty()) merge_attributes(open_[0]);
            return;
        case T::Body:
            add_tree_error();
            // The body, if there is one, is the second entry of the stack, right above html.
            if (open_.size() >= 2 && is_html(open_[1], T::Body) && !template_open()) {
                frameset_ok_ = 0;
                merge_attributes(open_[1]);
            }
            return;
        case T::Frameset:
            add_tree_error();
            // A frameset may replace the body only while nothing in it has cleared frameset_ok_.
            if (open_.size() < 2 || !is_html(open_[1], T::Body) || frameset_ok_ == 0) return;
            flush_pending_text();
            // The body leaves the tree but its node stays in the vector, so node indices do not
            // shift. The pops that follow leave html as the parent of the frameset.
            remove_from_parent(open_[1]);
            while (open_.size() > 1) pop_current();
            clear_active_formatting_to_marker();
            insert_html_element();
            mode_ = kInFrameset;
            return;
        case T::Pre:
        case T::Listing:
            close_p_in_button_scope();
            insert_html_element();
            // run() drops one line feed if it is the very next token, so a line break right after
            // the tag is not part of the text.
            ignore_next_lf_ = 1;
            frameset_ok_ = 0;
            return;
        case T::Form:
            // Forms do not nest outside templates; a second start tag is ignored while the first
            // form is pending.
            if (form_element_ && !template_open()) {
                add_tree_error();
                return;
            }
            close_p_in_button_scope();
            {
                const uint32_t n = insert_html_element();
                if (!template_open()) form_element_ = n;
            }
            return;
        case T::Li:
        case T::Dd:
        case T::Dt: {
            frameset_ok_ = 0;
            // Looks for an open item that this one ends implicitly: in <ul><li>a<li>b the first li
            // is closed. In a nested list the inner ul is met first and ends the search, so the
            // outer li stays open.
            for (size_t i = open_.size(); i-- > 0;) {
                const uint32_t n = open_[i];
                // An li ends an li; dd and dt end each other as well as themselves.
                const bool same_group =
                    t == T::Li ? is_html(n, T::Li) : (is_html(n, T::Dd) || is_html(n, T::Dt));
                if (same_group) {
                    const uint32_t found = tag_of(n);
                    generate_implied_end_tags(found);
                    if (!is_html(current(), found)) add_tree_error();
                    pop_until(found);
                    break;
                }
                // Address, div and p are special too but do not shield an item: an li inside a div
                // inside an li still closes the outer one.
                if (in_set(kSpecial, n) && !is_html(n, T::Address) && !is_html(n, T::Div) &&
                    !is_html(n, T::P))
                    break;
            }
            close_p_in_button_scope();
            insert_html_element();
            return;
        }
        case T::Plaintext:
            close_p_in_button_scope();
            insert_html_element();
            // The rest of the input becomes text; nothing here sets the tokenizer back.
            tokenizer_.set_state(kStatePlaintext);
            return;
        case T::Button:
            // Buttons do not nest. The open one is closed and the tag comes back; each round pops
            // a button, so in the end none is in scope and a new one is inserted.
            if (in_scope(T::Button, kDefaultScope)) {
                add_tree_error();
                generate_implied_end_tags();
                pop_until(T::Button);
                reprocess_ = 1;
                return;
            }
            reconstruct_active_formatting();
            insert_html_element();
            frameset_ok_ = 0;
            return;
        case T::A: {
            // An a start tag first closes an earlier a, looked for back to the last marker.
            for (size_t i = active_formatting_.size(); i-- > 0;) {
                const uint32_t entry = active_formatting_[i];
                if (entry == kMarker) break;
                if (is_html(entry, T::A)) {
                    add_tree_error();
                    if (!adoption_agency(T::A)) in_body_any_other_end_tag();
                    // The adoption agency can return with the old element still listed or open,
                    // for instance when it was not in scope, so both places are cleared by hand.
                    if (const std::optional<size_t> at = list_index(entry))
                        active_formatting_.erase(active_formatting_.begin() +
                                                 static_cast<ptrdiff_t>(*at));
                    if (const std::optional<size_t> at = stack_index(entry))
                        open_.erase(open_.begin() + static_cast<ptrdiff_t>(*at));
                    break;
                }
            }
            reconstruct_active_formatting();
            push_active_formatting(insert_html_element());
            return;
        }
        case T::Nobr:
            reconstruct_active_formatting();
            if (in_scope(T::Nobr, kDefaultScope)) {
                add_tree_error();
                if (!adoption_agency(T::Nobr)) in_body_any_other_end_tag();
                // Closing the old nobr may have popped formatting elements that are still listed,
                // so they are reopened before the new one goes in.
                reconstruct_active_formatting();
            }
            push_active_formatting(insert_html_element());
            return;
        case T::Applet:
        case T::Marquee:
        case T::Object:
            reconstruct_active_formatting();
            insert_html_element();
            // Formatting from outside is not reopened inside, and what is opened inside is dropped
            // when the end tag clears the list to this marker.
            active_formatting_.push_back(kMarker);
            frameset_ok_ = 0;
            return;
        case T::Table:
            // In quirks mode the table goes inside an open p; otherwise it ends the p.
            if (std::get<DocumentData>(node(0).data).quirks_mode != kQuirks)
                close_p_in_button_scope();
            insert_html_element();
            frameset_ok_ = 0;
            mode_ = kInTable;
            return;
        case T::Image: {
            add_tree_error();
            reconstruct_active_formatting();
            const uint32_t n = insert_html_element();
            // Changed after the insertion, because the token itself still says image. The flag
            // keeps the difference visible, as the source span shows the other name.
            el(n).tag = T::Img;
            node(n).parse_flags |= kParseFlagFromImage;
            pop_current();
            acknowledge();
            frameset_ok_ = 0;
            return;
        }
        case T::Input: {
            // Read before the element is inserted, which moves the attributes out of the token.
            const std::vector<ParseAttribute>& attributes = as_start_tag(token_).attributes;
            const std::optional<uint32_t> type = find_attribute(attributes, "type");
            const bool hidden =
                type && equals_ignoring_ascii_case(cut_at_nul(attributes[*type].value), "hidden");
            reconstruct_active_formatting();
            insert_html_element();
            pop_current();
            acknowledge();
            // A hidden input shows nothing, so it does not rule out a frameset.
            if (!hidden) frameset_ok_ = 0;
            return;
        }
        case T::Param:
        case T::Source:
        case T::Track:
            insert_html_element();
            pop_current();
            acknowledge();
            return;
        case T::Hr:
            close_p_in_button_scope();
            insert_html_element();
            pop_current();
            acknowledge();
            frameset_ok_ = 0;
            return;
        case T::Isindex:
            reconstruct_active_formatting();
            insert_html_element();
            // Stays open unless written as self-closing, in which case the slash is honoured.
            if (self_closing()) {
                pop_current();
                acknowledge();
            }
            return;
        case T::Textarea:
            insert_html_element();
            // Does the work of generic_text_element by itself, with the skipped first line feed
            // added.
            ignore_next_lf_ = 1;
            tokenizer_.set_state(kStateRcdata);
            original_mode_ = mode_;
            frameset_ok_ = 0;
            mode_ = kText;
            return;
        case T::Xmp:
            close_p_in_button_scope();
            // Formatting elements are reopened here, so the raw text sits inside them.
            reconstruct_active_formatting();
            frameset_ok_ = 0;
            return generic_text_element(kStateRawtext);
        case T::Iframe:
            frameset_ok_ = 0;
            return generic_text_element(kStateRawtext);
        case T::Noembed:
            return generic_text_element(kStateRawtext);
        case T::Select:
            reconstruct_active_formatting();
            insert_html_element();
            frameset_ok_ = 0;
            // mode_ names the mode of the parse even when a table mode lent the token to these
            // rules, so it tells whether the select stands inside a table.
            mode_ = mode_ == kInTable || mode_ == kInCaption || mode_ == kInTableBody ||
                            mode_ == kInRow || mode_ == kInCell
                        ? kInSelectInTable
                        : kInSelect;
            return;
        case T::Optgroup:
        case T::Option:
            // An open option ends when another option or an optgroup starts; outside a select no
            // other cleanup is done.
            if (is_html(current(), T::Option)) pop_current();
            reconstruct_active_formatting();
            insert_html_element();
            return;
        case T::Rb:
        case T::Rtc:
            if (in_scope(T::Ruby, kDefaultScope)) {
                // Inside a ruby element the previous annotation is closed first; elsewhere the tag
                // is inserted as an ordinary element.
                generate_implied_end_tags();
                if (!is_html(current(), T::Ruby)) add_tree_error();
            }
            insert_html_element();
            return;
        case T::Rp:
        case T::Rt:
            if (in_scope(T::Ruby, kDefaultScope)) {
                // An rtc may contain rt and rp, so it stays open and counts as a proper parent.
                generate_implied_end_tags(T::Rtc);
                if (!is_html(current(), T::Rtc) && !is_html(current(), T::Ruby)) add_tree_error();
            }
            insert_html_element();
            return;
        case T::Math:
            reconstruct_active_formatting();
            // The attributes are adjusted in the token, because the insertion moves them into the
            // node.
            adjust_mathml_attributes();
            adjust_foreign_attributes();
            return insert_foreign_start_tag(kNamespaceMathMl);
        case T::Svg:
            reconstruct_active_formatting();
            // The spelling is repaired first; the next step then moves prefixed names into their
            // namespaces.
            adjust_svg_attributes();
            adjust_foreign_attributes();
            return insert_foreign_start_tag(kNamespaceSvg);
        default:
            reconstruct_active_formatting();
            insert_html_element();
            return;
    }
}

void Parser::in_body_end_tag() {
    const uint32_t t = token_tag();
    if (t < tag::kUnknown) {
        if (kBlockEndTags[t] & kInHtml) {
            // Without a matching open element the tag is ignored, which keeps close_element from
            // emptying the stack.
            if (!in_scope(t, kDefaultScope)) {
                add_tree_error();
                return;
            }
            return close_element(t);
        }
        if (kFormattingEndTags[t] & kInHtml) {
            // False means that no such formatting element is listed, and the tag is then matched
            // against the open stack alone.
            if (!adoption_agency(t)) in_body_any_other_end_tag();
            return;
        }
        if (kHeadings[t] & kInHtml) {
            // Any heading end tag closes any open heading: in <h1>x</h2> the h1 ends, with an
            // error because the names differ.
            if (!any_in_scope(kHeadings, kDefaultScope)) {
                add_tree_error();
                return;
            }
            generate_implied_end_tags();
            if (!is_html(current(), t)) add_tree_error();
            pop_until_any(kHeadings);
            return;
        }
    }
    switch (t) {
        case T::Template:
            return process(kInHead);
        case T::Body:
        case T::Html: {
            if (!in_scope(T::Body, kDefaultScope)) {
                add_tree_error();
                return;
            }
            // One error covers all elements left open.
            for (uint32_t n : open_) {
                if (!(ns_of(n) == kNamespaceHtml && in_set(kMayStayOpen, n))) {
                    add_tree_error();
                    break;
                }
            }
            // The body is not popped: white space and stray content after it still go there. Its
            // end tag is recorded now, and pop_current leaves it alone later. An html end tag is
            // looked at again after the body, where it is recorded on the html element.
            mode_ = kAfterBody;
            if (t == T::Body) {
                for (uint32_t n : open_)
                    if (is_html(n, T::Body)) record_end_tag(n);
            } else {
                reprocess_ = 1;
            }
            return;
        }
        case T::Form: {
            if (!template_open()) {
                const std::optional<uint32_t> n = form_element_;
                // Cleared even when the tag turns out to be ignored, so a new form may start
                // afterwards.
                form_element_.reset();
                if (!n || !node_in_scope(*n, kDefaultScope)) {
                    add_tree_error();
                    return;
                }
                generate_implied_end_tags();
                if (current() != *n) add_tree_error();
                // The form is taken out of the stack from below elements that may still be open,
                // without pop_current, so the text is flushed and the end tag recorded here.
                flush_pending_text();
                if (const std::optional<size_t> at = stack_index(*n)) {
                    record_end_tag(*n);
                    open_.erase(open_.begin() + static_cast<ptrdiff_t>(*at));
                }
                return;
            }
            if (!in_scope(T::Form, kDefaultScope)) {
                add_tree_error();
                return;
            }
            return close_element(T::Form);
        }
        case T::P:
            if (!in_scope(T::P, kButtonScope)) {
                // A stray </p> makes an empty p: it is opened here and closed by the next step.
                add_tree_error();
                insert_implied_element(T::P, kParseFlagStrayEndTag);
            }
            return close_element(T::P);
        case T::Li:
            if (!in_scope(T::Li, kListItemScope)) {
                add_tree_error();
                return;
            }
            return close_element(T::Li);
        case T::Dd:
        case T::Dt:
            if (!in_scope(t, kDefaultScope)) {
                add_tree_error();
                return;
            }
            return close_element(t);
        case T::Applet:
        case T::Marquee:
        case T::Object:
            if (!in_scope(t, kDefaultScope)) {
                add_tree_error();
                return;
            }
            close_element(t);
            // Drops the formatting entries made inside, together with the marker set at the start
            // tag.
            clear_active_formatting_to_marker();
            return;
        case T::Br:
            add_tree_error();
            reconstruct_active_formatting();
            // </br> counts as a line break: the element is made, flagged and closed at once.
            insert_implied_element(T::Br, kParseFlagStrayEndTag);
            pop_current();
            frameset_ok_ = 0;
            return;
        default:
            return in_body_any_other_end_tag();
    }
}

// Walks down from the current node to the element the tag names and closes everything through it.
// With span and i open, </span> closes both.
void Parser::in_body_any_other_end_tag() {
    for (size_t i = open_.size(); i-- > 0;) {
        const uint32_t n = open_[i];
        if (ns_of(n) == kNamespaceHtml && matches_end_tag(n)) {
            generate_implied_end_tags(tag_of(n));
            // Elements still open above the match are closed with it, which costs one error.
            if (current() != n) add_tree_error();
            pop_until_node(n);
            return;
        }
        // A special element shields what lies below: in <span><div></span> the div ends the search
        // and the tag is ignored.
        if (in_set(kSpecial, n)) {
            add_tree_error();
            return;
        }
    }
}

// Untangles formatting that overlaps blocks. For <b>1<p>2</b>3 the first round moves p out of b
// into the body and wraps the 2 in a clone of b; the second round finds no block above that clone,
// pops it and drops its list entry. The 3 then goes into p without being bold. Cloning may move
// the node vector, so the code below works with indices.
bool Parser::adoption_agency(uint32_t subject) {
    {
        // The simple case: the element is current and not in the active list, so nothing needs to
        // be moved.
        const uint32_t n = current();
        if (is_html(n, subject) && !list_index(n)) {
            pop_current();
            return true;
        }
    }
    // The bound limits the work for deeply nested blocks; after eight rounds the rest is left as
    // it stands.
    for (int outer = 0; outer < 8; ++outer) {
        std::optional<size_t> formatting_at;
        // Takes the newest entry of this tag, but looks no further than the last marker.
        for (size_t i = active_formatting_.size(); i-- > 0;) {
            const uint32_t entry = active_formatting_[i];
            if (entry == kMarker) break;
            if (is_html(entry, subject)) {
                formatting_at = i;
                break;
            }
        }
        if (!formatting_at) return false;
        const uint32_t formatting = active_formatting_[*formatting_at];
        const std::optional<size_t> formatting_stack_at = stack_index(formatting);
        // Listed but no longer open: the entry is stale and would otherwise be reopened later.
        if (!formatting_stack_at) {
            add_tree_error();
            active_formatting_.erase(active_formatting_.begin() +
                                     static_cast<ptrdiff_t>(*formatting_at));
            return true;
        }
        if (!node_in_scope(formatting, kDefaultScope)) {
            add_tree_error();
            return true;
        }
        if (formatting != current()) add_tree_error();
        std::optional<size_t> furthest_at;
        // The furthest block is the lowest special element above the formatting element, so the
        // search runs upwards from there.
        for (size_t j = *formatting_stack_at + 1; j < open_.size(); ++j) {
            if (in_set(kSpecial, open_[j])) {
                furthest_at = j;
                break;
            }
        }
        // No block is involved, so popping through the formatting element is enough.
        if (!furthest_at) {
            pop_until_node(formatting);
            if (const std::optional<size_t> at = list_index(formatting))
                active_formatting_.erase(active_formatting_.begin() + static_cast<ptrdiff_t>(*at));
            return true;
        }
        // The text read so far belongs to the current node before anything moves.
        flush_pending_text();
        const uint32_t furthest = open_[*furthest_at];
        // The element right below the formatting element on the stack; the moved block is attached
        // here.
        const uint32_t common_ancestor = open_[*formatting_stack_at - 1];
        // The place in the active list for the new clone, at first right behind the old entry.
        // Each removal in front of it has to lower it by one.
        size_t bookmark = *formatting_at + 1;
        size_t node_at = *furthest_at;
        uint32_t last = furthest;
        // Goes down from the block to the formatting element. Each listed element between them is
        // replaced by a clone that takes in what was built so far: for <b><i><p></b> the clone of
        // i receives the p, and that clone goes to the body.
        for (uint32_t counter = 1;; ++counter) {
            node_at -= 1;
            uint32_t n = open_[node_at];
            if (n == formatting) break;
            std::optional<size_t> entry = list_index(n);
            // From the fourth element on, entries are dropped from the list, so that long chains
            // of formatting are not cloned whole.
            if (counter > 3 && entry) {
                active_formatting_.erase(active_formatting_.begin() +
                                         static_cast<ptrdiff_t>(*entry));
                if (*entry < bookmark) --bookmark;
                entry.reset();
            }
            if (!entry) {
                // An element without a list entry is not rebuilt. Erasing at node_at leaves the
                // entries below in place, so the next step down is still right.
                open_.erase(open_.begin() + static_cast<ptrdiff_t>(node_at));
                continue;
            }
            const uint32_t clone = clone_element(n, kParseFlagAdoptionClone);
            // The clone takes the same place in the list and on the stack; from here on the
            // original is closed.
            active_formatting_[*entry] = clone;
            open_[node_at] = clone;
            n = clone;
            // The first clone sits directly around the block, so the new formatting clone is to
            // follow it in the list.
            if (last == furthest) bookmark = *entry + 1;
            node(last).parse_flags |= kParseFlagAdoptionMoved;
            // `last` has to leave its old parent before append_child, which does not look at an
            // existing link.
            remove_from_parent(last);
            append_child(n, last);
            last = n;
        }
        remove_from_parent(last);
        node(last).parse_flags |= kParseFlagAdoptionMoved;
        // Goes through insertion_location so that a common ancestor inside a table is
        // foster-parented when that is switched on.
        insert_at(last, insertion_location(common_ancestor));
        const uint32_t fresh = clone_element(formatting, kParseFlagAdoptionClone);
        // The original leaves the stack by an erase further down, not through pop_current, so the
        // flag is set by hand.
        node(formatting).parse_flags |= kParseFlagEndTagImplied;
        {
            // The fresh clone has no children yet: it takes the list whole.
            if (!el(fresh).children.empty()) invariant_failed("a fresh clone without children");
            // The list changes hands without a copy. The exchange leaves the block with an empty
            // list, since two lists must not use the same run. The children then learn their new
            // parent.
            el(fresh).children = std::exchange(el(furthest).children, NodeList{});
            const NodeList& moved = el(fresh).children;
            for (uint32_t i = 0; i < moved.size(); ++i) {
                node(moved[i]).parent = fresh;
                node(moved[i]).index_in_parent = i;
            }
        }
        // The block's former children are now wrapped in the clone, which becomes its only child.
        append_child(furthest, fresh);
        if (const std::optional<size_t> at = list_index(formatting)) {
            // The old entry lies in front of the bookmark in the usual case, so the bookmark
            // follows the shift.
            active_formatting_.erase(active_formatting_.begin() + static_cast<ptrdiff_t>(*at));
            if (*at < bookmark) --bookmark;
        }
        active_formatting_.insert(
            active_formatting_.begin() +
                static_cast<ptrdiff_t>(std::min(bookmark, active_formatting_.size())),
            fresh);
        if (const std::optional<size_t> at = stack_index(formatting))
            open_.erase(open_.begin() + static_cast<ptrdiff_t>(*at));
        // Looked up again because erasing entries has moved the block on the stack. The clone goes
        // right above it, so text that follows is still formatted unless the next round closes the
        // clone.
        const std::optional<size_t> furthest_now = stack_index(furthest);
        open_.insert(open_.begin() + static_cast<ptrdiff_t>(*furthest_now + 1), fresh);
    }
    return true;
}

// ---- Text, tables ----------------------------------------------------------------------------

void Parser::handle_text() {
    // Text mode ends at the first end tag or at the end of the input.
    switch (kind()) {
        case Kind::Whitespace:
        case Kind::Character:
        case Kind::Cdata:
            return insert_character(code_point(), kind());
        case Kind::Eof:
            add_tree_error();
            // The element is closed by the end of the input, and the token is handled again in the
            // mode that was left.
            pop_current();
            mode_ = original_mode_;
            reprocess_ = 1;
            return;
        case Kind::EndTag:
            pop_current();
            mode_ = original_mode_;
            return;
        default:
            return;
    }
}

void Parser::handle_in_table() {
    switch (kind()) {
        case Kind::Whitespace:
        case Kind::Character:
        case Kind::Cdata:
        case Kind::Null:
            // Saves mode_ and not kInTable, because the table body and row modes also hand their
            // tokens to these rules.
            original_mode_ = mode_;
            mode_ = kInTableText;
            reprocess_ = 1;
            return;
        case Kind::Comment:
            return insert_comment(current());
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Eof:
            return process(kInBody);
        default:
            break;
    }
    const uint32_t t = token_tag();
    if (kind() == Kind::StartTag) {
        switch (t) {
            case T::Caption:
                clear_stack_back_to(kTableContext);
                // The caption gets its own stretch of the formatting list, cleared again when it
                // closes.
                active_formatting_.push_back(kMarker);
                insert_html_element();
                mode_ = kInCaption;
                return;
            case T::Colgroup:
                clear_stack_back_to(kTableContext);
                insert_html_element();
                mode_ = kInColumnGroup;
                return;
            case T::Col:
                clear_stack_back_to(kTableContext);
                // A col without a colgroup implies one; the tag is then handled again as a child
                // of it.
                insert_implied_element(T::Colgroup, kParseFlagImplied);
                mode_ = kInColumnGroup;
                reprocess_ = 1;
                return;
            case T::Tbody:
            case T::Tfoot:
            case T::Thead:
                clear_stack_back_to(kTableContext);
                insert_html_element();
                mode_ = kInTableBody;
                return;
            case T::Td:
            case T::Th:
            case T::Tr:
                clear_stack_back_to(kTableContext);
                // Missing levels are added one per round: <table><td> implies tbody here, then tr
                // in the table body, and the cell is inserted in the row mode.
                insert_implied_element(T::Tbody, kParseFlagImplied);
                mode_ = kInTableBody;
                reprocess_ = 1;
                return;
            case T::Table:
                add_tree_error();
                // A table directly inside a table ends the open one, so the second becomes its
                // sibling.
                if (in_scope(T::Table, kTableScope)) {
                    pop_until(T::Table);
                    reset_insertion_mode();
                    reprocess_ = 1;
                }
                return;
            case T::Style:
            case T::Script:
            case T::Template:
                return process(kInHead);
            case T::Input: {
                const std::vector<ParseAttribute>& attributes = as_start_tag(token_).attributes;
                const std::optional<uint32_t> type = find_attribute(attributes, "type");
                // Only a hidden input may stay in the table; any other leaves the switch and is
                // foster-parented.
                if (!type ||
                    !equals_ignoring_ascii_case(cut_at_nul(attributes[*type].value), "hidden"))
                    break;
                add_tree_error();
                insert_html_element();
                pop_current();
                acknowledge();
                return;
            }
            case T::Form:
                add_tree_error();
                if (template_open() || form_element_) return;
                // The form is closed at once and stays empty in the tree, but it remains the
                // pending form until its end tag.
                form_element_ = insert_html_element();
                pop_current();
                return;
            default:
                break;
        }
    } else {
        // Only end tags arrive here, as the other kinds were settled above.
        switch (t) {
            case T::Table:
                if (!in_scope(T::Table, kTableScope)) {
                    add_tree_error();
                    return;
                }
                pop_until(T::Table);
                reset_insertion_mode();
                return;
            case T::Body:
            case T::Caption:
            case T::Col:
            case T::Colgroup:
            case T::Html:
            case T::Tbody:
            case T::Td:
            case T::Tfoot:
            case T::Th:
            case T::Thead:
            case T::Tr:
                // End tags of parts that are not open at table level are ignored rather than
                // foster-parented.
                add_tree_error();
                return;
            case T::Template:
                return process(kInHead);
            default:
                break;
        }
    }
    add_tree_error();
    // Misplaced content follows the body rules, with its nodes redirected to the place before the
    // table. The flag covers this one token only.
    foster_parenting_ = 1;
    process(kInBody);
    foster_parenting_ = 0;
}

void Parser::handle_in_table_text() {
    switch (kind()) {
        // Dropped, and the text before and after it stays one run.
        case Kind::Null:
            add_tree_error();
            return;
        case Kind::Whitespace:
        case Kind::Character:
        case Kind::Cdata:
            return insert_character(code_point(), kind());
        default:
            break;
    }
    // Decided for the whole run: pure white space stays in the table, while one other character
    // sends everything, spaces included, out of it.
    const bool only_space =
        std::all_of(pending_text_.begin(), pending_text_.end(), is_ascii_whitespace);
    if (!only_space) {
        // The text goes where the in body rules would put each character: into
        // the reopened formatting elements, at the foster-parented place.
        std::string text = std::move(pending_text_);
        pending_text_.clear();
        foster_parenting_ = 1;
        reconstruct_active_formatting();
        frameset_ok_ = 0;
        // The text was set aside because reconstructing flushes pending text, which would have
        // placed it before the formatting elements were open. Its type and start offset are kept
        // in their own fields meanwhile.
        pending_text_ = std::move(text);
        flush_pending_text();
        foster_parenting_ = 0;
    } else {
        flush_pending_text();
    }
    // The token that ended the text has not been handled yet; it goes to the saved mode.
    mode_ = original_mode_;
    reprocess_ = 1;
}

void Parser::handle_in_caption() {
    const uint32_t t = token_tag();
    // The end tag closes what is open inside, then drops the formatting entries made since the
    // caption's marker.
    if (is_end(T::Caption)) {
        if (!in_scope(T::Caption, kTableScope)) {
            add_tree_error();
            return;
        }
        generate_implied_end_tags();
        if (!is_html(current(), T::Caption)) add_tree_error();
        pop_until(T::Caption);
        clear_active_formatting_to_marker();
        mode_ = kInTable;
        return;
    }
    // Tags that belong to the table itself close the caption and are then handled again as table
    // content.
    const bool table_start =
        kind() == Kind::StartTag &&
        (t == T::Caption || t == T::Col || t == T::Colgroup || t == T::Tbody || t == T::Td ||
         t == T::Tfoot || t == T::Th || t == T::Thead || t == T::Tr);
    if (table_start || is_end(T::Table)) {
        if (!in_scope(T::Caption, kTableScope)) {
            add_tree_error();
            return;
        }
        pop_until(T::Caption);
        clear_active_formatting_to_marker();
        mode_ = kInTable;
        reprocess_ = 1;
        return;
    }
    if (kind() == Kind::EndTag &&
        (t == T::Body || t == T::Col || t == T::Colgroup || t == T::Html || t == T::Tbody ||
         t == T::Td || t == T::Tfoot || t == T::Th || t == T::Thead || t == T::Tr)) {
        add_tree_error();
        return;
    }
    // Everything else is ordinary body content inside the caption.
    process(kInBody);
}

void Parser::handle_in_column_group() {
    if (took_space_comment_or_doctype()) return;
    if (kind() == Kind::Eof) return process(kInBody);
    if (is_start(T::Html)) return process(kInBody);
    if (is_start(T::Col)) {
        insert_html_element();
        pop_current();
        acknowledge();
        return;
    }
    if (is_end(T::Colgroup)) {
        // The current node can be a template here, since a template whose content starts with a
        // col also uses this mode.
        if (!is_html(current(), T::Colgroup)) {
            add_tree_error();
            return;
        }
        pop_current();
        mode_ = kInTable;
        return;
    }
    if (is_end(T::Col)) {
        add_tree_error();
        return;
    }
    if (is_start(T::Template) || is_end(T::Template)) return process(kInHead);
    // Other content ends the column group and is seen again in the table. When no colgroup is
    // current the token is ignored, because there is nothing to close.
    if (!is_html(current(), T::Colgroup)) {
        add_tree_error();
        return;
    }
    pop_current();
    mode_ = kInTable;
    reprocess_ = 1;
}

void Parser::handle_in_table_body() {
    const uint32_t t = token_tag();
    // Leftover elements above the section are closed first, so the row becomes a direct child of
    // it.
    if (is_start(T::Tr)) {
        clear_stack_back_to(kTableBodyContext);
        insert_html_element();
        mode_ = kInRow;
        return;
    }
    if (is_start(T::Th) || is_start(T::Td)) {
        // A cell directly in a section implies its row; the row mode then inserts the cell.
        add_tree_error();
        clear_stack_back_to(kTableBodyContext);
        insert_implied_element(T::Tr, kParseFlagImplied);
        mode_ = kInRow;
        reprocess_ = 1;
        return;
    }
    if (is_end_in(kTableSections)) {
        if (!in_scope(t, kTableScope)) {
            add_tree_error();
            return;
        }
        // Pops down to the section, and the next step pops the section itself.
        clear_stack_back_to(kTableBodyContext);
        pop_current();
        mode_ = kInTable;
        return;
    }
    const bool leaves =
        (kind() == Kind::StartTag && (t == T::Caption || t == T::Col || t == T::Colgroup ||
                                      t == T::Tbody || t == T::Tfoot || t == T::Thead)) ||
        is_end(T::Table);
    if (leaves) {
        // Without an open section, as in a template that holds only rows, there is nothing to
        // leave and the tag is ignored.
        if (!any_in_scope(kTableSections, kTableScope)) {
            add_tree_error();
            return;
        }
        clear_stack_back_to(kTableBodyContext);
        pop_current();
        mode_ = kInTable;
        reprocess_ = 1;
        return;
    }
    if (kind() == Kind::EndTag &&
        (t == T::Body || t == T::Caption || t == T::Col || t == T::Colgroup || t == T::Html ||
         t == T::Td || t == T::Th || t == T::Tr)) {
        add_tree_error();
        return;
    }
    process(kInTable);
}

void Parser::handle_in_row() {
    const uint32_t t = token_tag();
    if (is_start(T::Th) || is_start(T::Td)) {
        clear_stack_back_to(kTableRowContext);
        insert_html_element();
        mode_ = kInCell;
        // The cell's formatting is fenced off, so a b opened in one cell is not reopened in the
        // next.
        active_formatting_.push_back(kMarker);
        return;
    }
    // An end tr closes the row. The table-level tags close it too and are then
    // processed again in the table body; a section's end tag only when that
    // section is in table scope.
    const bool row_end = is_end(T::Tr);
    const bool section_end = is_end_in(kTableSections);
    const bool leaves = (kind() == Kind::StartTag &&
                         (t == T::Caption || t == T::Col || t == T::Colgroup || t == T::Tbody ||
                          t == T::Tfoot || t == T::Thead || t == T::Tr)) ||
                        is_end(T::Table) || section_end;
    if (row_end || leaves) {
        // Both conditions matter: a section end tag needs its own section open, and there must be
        // a row to close.
        if ((section_end && !in_scope(t, kTableScope)) || !in_scope(T::Tr, kTableScope)) {
            add_tree_error();
            return;
        }
        clear_stack_back_to(kTableRowContext);
        pop_current();
        mode_ = kInTableBody;
        // An end tr is used up by closing the row; the other tags still have to act on the table
        // body.
        if (!row_end) reprocess_ = 1;
        return;
    }
    if (kind() == Kind::EndTag && (t == T::Body || t == T::Caption || t == T::Col ||
                                   t == T::Colgroup || t == T::Html || t == T::Td || t == T::Th)) {
        add_tree_error();
        return;
    }
    process(kInTable);
}

// Closes the open cell for a token that does not name it. Callers have checked that the
// surrounding structure is open.
void Parser::close_cell() {
    const uint32_t cell = in_scope(T::Td, kTableScope) ? T::Td : T::Th;
    generate_implied_end_tags();
    if (!is_html(current(), cell)) add_tree_error();
    pop_until(cell);
    clear_active_formatting_to_marker();
    mode_ = kInRow;
}

void Parser::handle_in_cell() {
    const uint32_t t = token_tag();
    if (is_end_in(kCells)) {
        // The name has to match: </th> does not close an open td.
        if (!in_scope(t, kTableScope)) {
            add_tree_error();
            return;
        }
        generate_implied_end_tags();
        if (!is_html(current(), t)) add_tree_error();
        pop_until(t);
        clear_active_formatting_to_marker();
        mode_ = kInRow;
        return;
    }
    // Table-level start tags and end tags close the cell and are processed
    // again: a start tag when a cell is in table scope, an end tag when its
    // own element is.
    const bool table_start =
        kind() == Kind::StartTag &&
        (t == T::Caption || t == T::Col || t == T::Colgroup || t == T::Tbody || t == T::Td ||
         t == T::Tfoot || t == T::Th || t == T::Thead || t == T::Tr);
    const bool table_end = kind() == Kind::EndTag && (t == T::Table || t == T::Tbody ||
                                                      t == T::Tfoot || t == T::Thead || t == T::Tr);
    if (table_start || table_end) {
        // A start tag needs some open cell; an end tag needs the element it names, so a stray
        // </tfoot> leaves the cell open.
        if (table_start ? !any_in_scope(kCells, kTableScope) : !in_scope(t, kTableScope)) {
            add_tree_error();
            return;
        }
        close_cell();
        reprocess_ = 1;
        return;
    }
    if (kind() == Kind::EndTag &&
        (t == T::Body || t == T::Caption || t == T::Col || t == T::Colgroup || t == T::Html)) {
        add_tree_error();
        return;
    }
    // The content of a cell is body content; only the table-level tags above are treated
    // differently.
    process(kInBody);
}

// ---- Select, template, after body, frameset ----------------------------------------------------

void Parser::handle_in_select() {
    // Text is kept as it is, and tags other than those listed below are dropped while their text
    // content stays.
    switch (kind()) {
        case Kind::Null:
            add_tree_error();
            return;
        case Kind::Whitespace:
        case Kind::Character:
        case Kind::Cdata:
            return insert_character(code_point(), kind());
        case Kind::Comment:
            return insert_comment(current());
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Eof:
            return process(kInBody);
        default:
            break;
    }
    const uint32_t t = token_tag();
    if (kind() == Kind::StartTag) {
        switch (t) {
            case T::Html:
                return process(kInBody);
            case T::Option:
                // Options do not nest, so the open one ends here.
                if (is_html(current(), T::Option)) pop_current();
                insert_html_element();
                return;
            case T::Optgroup:
                // The option goes first because it may lie inside the optgroup that ends next.
                if (is_html(current(), T::Option)) pop_current();
                if (is_html(current(), T::Optgroup)) pop_current();
                insert_html_element();
                return;
            case T::Hr:
                if (is_html(current(), T::Option)) pop_current();
                if (is_html(current(), T::Optgroup)) pop_current();
                insert_html_element();
                pop_current();
                acknowledge();
                return;
            case T::Select:
                add_tree_error();
                // A second select start tag works as an end tag: the open one closes and no new
                // one is made.
                if (in_select_scope(T::Select)) {
                    pop_until(T::Select);
                    reset_insertion_mode();
                }
                return;
            case T::Input:
            case T::Keygen:
            case T::Textarea:
                add_tree_error();
                // These controls cannot stand inside a select. They close it and are then handled
                // by the mode outside.
                if (!in_select_scope(T::Select)) return;
                pop_until(T::Select);
                reset_insertion_mode();
                reprocess_ = 1;
                return;
            case T::Script:
            case T::Template:
                return process(kInHead);
            default:
                add_tree_error();
                return;
        }
    }
    switch (t) {
        case T::Optgroup:
            // Lets </optgroup> also close an option directly inside it, whose end tag may be
            // missing.
            if (is_html(current(), T::Option) && open_.size() >= 2 &&
                is_html(open_[open_.size() - 2], T::Optgroup))
                pop_current();
            if (is_html(current(), T::Optgroup)) {
                pop_current();
            } else {
                add_tree_error();
            }
            return;
        case T::Option:
            if (is_html(current(), T::Option)) {
                pop_current();
            } else {
                add_tree_error();
            }
            return;
        case T::Select:
            if (!in_select_scope(T::Select)) {
                add_tree_error();
                return;
            }
            pop_until(T::Select);
            reset_insertion_mode();
            return;
        case T::Template:
            return process(kInHead);
        default:
            add_tree_error();
            return;
    }
}

void Parser::handle_in_select_in_table() {
    const uint32_t t = token_tag();
    const bool table_tag = t == T::Caption || t == T::Table || t == T::Tbody || t == T::Tfoot ||
                           t == T::Thead || t == T::Tr || t == T::Td || t == T::Th;
    // A table tag closes the select and is processed again; an end tag only
    // when its element is in table scope.
    if ((kind() == Kind::StartTag || kind() == Kind::EndTag) && table_tag) {
        add_tree_error();
        // The error is recorded first in both cases; an end tag without its element open then has
        // no further effect.
        if (kind() == Kind::EndTag && !in_scope(t, kTableScope)) return;
        pop_until(T::Select);
        reset_insertion_mode();
        reprocess_ = 1;
        return;
    }
    // Everything else follows the plain select rules.
    process(kInSelect);
}

void Parser::handle_in_template() {
    switch (kind()) {
        case Kind::Doctype:
        case Kind::Comment:
        case Kind::Whitespace:
        case Kind::Character:
        case Kind::Cdata:
        case Kind::Null:
            return process(kInBody);
        case Kind::Eof:
            // Without an open template the end of the input is settled, and run() can leave its
            // loop.
            if (!template_open()) return;
            add_tree_error();
            pop_until(T::Template);
            clear_active_formatting_to_marker();
            if (!template_modes_.empty()) template_modes_.pop_back();
            reset_insertion_mode();
            reprocess_ = 1;
            return;
        default:
            break;
    }
    const uint32_t t = token_tag();
    if (kind() == Kind::StartTag) {
        if (kHeadStartTags[t] & kInHtml) return process(kInHead);
        // The first tag inside a template shows what it holds. A tr switches to the table body
        // mode, so the row is accepted as it stands, with no table or tbody made around it.
        uint32_t next = kInBody;
        switch (t) {
            case T::Caption:
            case T::Colgroup:
            case T::Tbody:
            case T::Tfoot:
            case T::Thead:
                next = kInTable;
                break;
            case T::Col:
                next = kInColumnGroup;
                break;
            case T::Tr:
                next = kInTableBody;
                break;
            case T::Td:
            case T::Th:
                next = kInRow;
                break;
            default:
                break;
        }
        // Replaces the entry of the innermost template, so that closing something inside returns
        // to the new mode.
        if (!template_modes_.empty()) template_modes_.pop_back();
        template_modes_.push_back(next);
        mode_ = next;
        reprocess_ = 1;
        return;
    }
    if (t == T::Template) return process(kInHead);
    add_tree_error();
}

void Parser::handle_after_body() {
    switch (kind()) {
        case Kind::Whitespace:
            // The body is still on the stack, so the white space goes into it.
            return process(kInBody);
        case Kind::Comment:
            // A comment after the body belongs to the html element, the first entry of the stack.
            return insert_comment(open_.empty() ? 0 : open_[0]);
        case Kind::Doctype:
            add_tree_error();
            return;
        case Kind::Eof:
            return;
        default:
            break;
    }
    if (is_start(T::Html)) return process(kInBody);
    if (is_end(T::Html)) {
        if (document_element_) record_end_tag(*document_element_);
        mode_ = kAfterAfterBody;
        return;
    }
    // Content after the end tag reopens the body mode and is appended to the body.
    add_tree_error();
    mode_ = kInBody;
    reprocess_ = 1;
}

void Parser::handle_in_frameset() {
    if (took_space_comment_or_doctype()) return;
    if (kind() == Kind::Eof) {
        // Only html may be open here without an error; an open frameset means that its end tag is
        // missing.
        if (!open_.empty() && !is_html(current(), T::Html)) add_tree_error();
        return;
    }
    if (is_start(T::Html)) return process(kInBody);
    if (is_start(T::Frameset)) {
        insert_html_element();
        return;
    }
    if (is_end(T::Frameset)) {
        // Only html is left, so there is no frameset to close.
        if (open_.size() <= 1) {
            add_tree_error();
            return;
        }
        pop_current();
        // Framesets can nest; the mode changes only when the outermost one has ended.
        if (!is_html(current(), T::Frameset)) mode_ = kAfterFrameset;
        return;
    }
    if (is_start(T::Frame)) {
        insert_html_element();
        pop_current();
        acknowledge();
        return;
    }
    if (is_start(T::Noframes)) return process(kInHead);
    add_tree_error();
}

void Parser::handle_after_frameset() {
    // The html element is the current node again, so white space and comments become its children.
    if (took_space_comment_or_doctype() || kind() == Kind::Eof) return;
    if (is_start(T::Html)) return process(kInBody);
    if (is_end(T::Html)) {
        if (document_element_) record_end_tag(*document_element_);
        mode_ = kAfterAfterFrameset;
        return;
    }
    if (is_start(T::Noframes)) return process(kInHead);
    add_tree_error();
}

void Parser::handle_after_after_body() {
    switch (kind()) {
        case Kind::Comment:
            // Once the html end tag was met, comments become children of the document.
            return insert_comment(0);
        case Kind::Doctype:
        case Kind::Whitespace:
            return process(kInBody);
        case Kind::Eof:
            return;
        default:
            break;
    }
    if (is_start(T::Html)) return process(kInBody);
    // Late content goes back to the body mode, as it does after the body end tag.
    add_tree_error();
    mode_ = kInBody;
    reprocess_ = 1;
}

void Parser::handle_after_after_frameset() {
    switch (kind()) {
        case Kind::Comment:
            return insert_comment(0);
        case Kind::Doctype:
        case Kind::Whitespace:
            return process(kInBody);
        case Kind::Eof:
            return;
        default:
            break;
    }
    if (is_start(T::Html)) return process(kInBody);
    // A noframes element is the one piece of content still accepted here besides white space and
    // comments.
    if (is_start(T::Noframes)) return process(kInHead);
    add_tree_error();
}

// ---- Foreign content -------------------------------------------------------------------------

void Parser::adjust_mathml_attributes() {
    // The tokenizer lowercases names, so the single mixed-case MathML attribute gets its spelling
    // back.
    StartTagData& start = take_start_tag(token_);
    if (const std::optional<uint32_t> at = find_attribute(start.attributes, "definitionurl"))
        start.attributes[*at].name = "definitionURL";
}

void Parser::adjust_svg_attributes() {
    // A start tag has at most one attribute of each name, so looking each
    // attribute up in the table changes the same attributes as looking each
    // table entry up among the attributes.
    StartTagData& start = take_start_tag(token_);
    for (ParseAttribute& a : start.attributes) {
        const std::string_view name = cut_at_nul(a.name);
        for (std::string_view entry : kSvgAttributeNames) {
            if (entry.size() == name.size() && equals_ignoring_ascii_case(entry, name)) {
                a.name = std::string(entry);
                break;
            }
        }
    }
}

// Gives prefixed attributes their namespace. An attribute that already has one is left alone.
void Parser::adjust_foreign_attributes() {
    StartTagData& start = take_start_tag(token_);
    for (const ForeignAttribute& f : kForeignAttributes) {
        if (const std::optional<uint32_t> at = find_attribute(start.attributes, f.name)) {
            ParseAttribute& a = start.attributes[*at];
            if (a.namespace_ != kAttributeNamespaceNone) continue;
            a.name = std::string(f.local_name);
            a.namespace_ = f.namespace_;
        }
    }
}

// Inserts the current start tag as an SVG or MathML element. The attributes must be adjusted
// before, as they move into the node here and the check below relies on their namespaces.
void Parser::insert_foreign_element(uint32_t ns) {
    flush_pending_text();
    const uint32_t n = create_element_for_token(ns);
    insert_at(n, insertion_location());
    open_.push_back(n);
    const AttributeList& attributes = el(n).attributes;
    bool bad = false;
    for (const ParseAttribute& a : attributes) {
        if (a.namespace_ != kAttributeNamespaceXmlns) continue;
        const std::string_view value = cut_at_nul(a.value);
        // An xmlns value must name the namespace the element is really in, and xmlns:xlink the
        // XLink one. A wrong value is reported and kept.
        if (a.name == "xmlns" && value != kNamespaceUris[ns]) bad = true;
        if (a.name == "xlink" && value != kXlinkUri) bad = true;
    }
    if (bad) add_tree_error();
}

void Parser::insert_foreign_start_tag(uint32_t ns) {
    insert_foreign_element(ns);
    // In foreign content the slash really closes the element, so <path/> has no children.
    if (self_closing()) {
        pop_current();
        acknowledge();
    }
}

void Parser::handle_foreign_content() {
    switch (kind()) {
        case Kind::Null:
            add_tree_error();
            // The replacement character takes the dropped one's place. The call bypasses the
            // frameset flag, which other characters clear below.
            insert_character(0xFFFD, Kind::Whitespace);
            return;
        case Kind::Whitespace:
            return insert_character(code_point(), kind());
        case Kind::Character:
        case Kind::Cdata:
            insert_character(code_point(), kind());
            frameset_ok_ = 0;
            return;
        case Kind::Comment:
            return insert_comment(current());
        case Kind::Doctype:
            add_tree_error();
            return;
        default:
            break;
    }
    if (kind() == Kind::StartTag) {
        const StartTagData& start = as_start_tag(token_);
        // Unknown names are not looked up; they stay foreign.
        bool breakout = start.tag < tag::kUnknown && (kBreakout[start.tag] & kInHtml) != 0;
        // A font tag leaves foreign content only if it has one of the HTML font attributes;
        // without them it becomes an SVG or MathML element.
        if (start.tag == T::Font) {
            breakout = find_attribute(start.attributes, "color") ||
                       find_attribute(start.attributes, "face") ||
                       find_attribute(start.attributes, "size");
        }
        if (!breakout) {
            // A new element inherits the namespace of the current node. The mixed-case spellings
            // differ between the two, so only the matching repair is run.
            const uint32_t ns = ns_of(current());
            if (ns == kNamespaceMathMl) adjust_mathml_attributes();
            if (ns == kNamespaceSvg) adjust_svg_attributes();
            adjust_foreign_attributes();
            return insert_foreign_start_tag(ns);
        }
    } else if (kind() == Kind::EndTag && !is_end(T::Br) && !is_end(T::P)) {
        // Names are compared as text and not by number, so elements with unknown tags are matched
        // too.
        const std::string_view name = token_tag_name();
        size_t i = open_.size() - 1;
        if (!equals_ignoring_ascii_case(element_name(open_[i]), name)) add_tree_error();
        // Walks down through the foreign elements to one with this name and closes through it. On
        // reaching an HTML element the search stops, and the tag is left to the rules of the
        // current mode.
        while (true) {
            if (equals_ignoring_ascii_case(element_name(open_[i]), name)) {
                pop_until_node(open_[i]);
                return;
            }
            if (i == 0) return process(mode_);
            --i;
            if (ns_of(open_[i]) == kNamespaceHtml) return process(mode_);
        }
    }
    // A breakout start tag, or a br or p end tag.
    add_tree_error();
    // Closes foreign elements until HTML content is possible again. For <svg><g><p> both g and svg
    // are popped, and the p is inserted next to the svg.
    while (!open_.empty()) {
        const uint32_t n = current();
        if (ns_of(n) == kNamespaceHtml || is_mathml_text_integration_point(n) ||
            is_html_integration_point(n))
            break;
        pop_current();
    }
    // Goes straight to the mode's rules; the token has already been judged not to be foreign.
    process(mode_);
}

// ---- Parse loop ----------------------------------------------------------------------------

// In body, in a cell and in text, each plain character that follows a
// character just inserted would reopen no formatting element and join the
// same pending text: the run is taken from the tokenizer at once, counted as
// its tokens would be.
void Parser::take_text_run() {
    // Appends to the run that is already pending, whose start offset and position were set by its
    // first character.
    const Tokenizer::TextRun run = tokenizer_.take_text_run(pending_text_);
    const auto count_run = [&](uint32_t mode) {
        saturating_add(
            out_.statistics[mode * kTokenKinds + static_cast<uint32_t>(Kind::Whitespace)],
            run.whitespace);
        saturating_add(out_.statistics[mode * kTokenKinds + static_cast<uint32_t>(Kind::Character)],
                       run.other);
    };
    count_run(mode_);
    // A cell's characters are handed to the in-body rules, which count them too.
    if (mode_ == kInCell) count_run(kInBody);
    // A run of white space alone leaves the type and the frameset flag as they were. Text mode
    // does not touch the flag either, as handle_text does not.
    if (run.other != 0) {
        pending_text_type_ = NodeType::Text;
        if (mode_ == kInBody || mode_ == kInCell) frameset_ok_ = 0;
    }
}

// Each turn handles one token, new or repeated. State that belongs to a token is set up only when
// a new one is read, so it survives reprocessing. The loop ends at a limit or when the end of the
// input has been dealt with.
ParseOutput Parser::run() {
    while (true) {
        if (reprocess_ != 0) {
            reprocess_ = 0;
        } else {
            // The limits are tested only between tokens and with no text pending, so a gathered
            // run is finished first. The sum is computed in 64 bits, since the source size plus
            // the slack could pass 32 bits.
            if (pending_text_.empty() &&
                (open_.size() > kMaxOpenElements ||
                 static_cast<uint64_t>(clone_budget_) >
                     static_cast<uint64_t>(source_.size()) + kCloneBudgetSlack)) {
                out_.stopped = 1;
                break;
            }
            // CDATA sections exist only inside SVG and MathML. The tokenizer has to know before it
            // reads the next token.
            tokenizer_.cdata_allowed = !open_.empty() && ns_of(current()) != kNamespaceHtml ? 1 : 0;
            tokenizer_.next_token(token_);
            // Only a self-closing start tag begins unacknowledged; other tokens have nothing to
            // report.
            self_closing_acknowledged_ = token_.kind == Kind::StartTag
                                             ? (as_start_tag(token_).is_self_closing == 0 ? 1 : 0)
                                             : 1;
            const bool skip_lf = ignore_next_lf_ != 0;
            // Cleared whatever comes next, so only a line feed directly after the tag is dropped.
            ignore_next_lf_ = 0;
            if (skip_lf && token_.kind == Kind::Whitespace && code_point() == '\n') continue;
            // Noted when the tag is read, so that pop_current and finish() can leave the recorded
            // ends alone.
            if (is_end(T::Body)) body_end_tag_seen_ = 1;
            if (is_end(T::Html)) html_end_tag_seen_ = 1;
        }
        handle_token();
        // The shortcut needs text already pending and an HTML element as current node: the
        // character just handled has done the reopening and fixed the start of the run, and the
        // following ones only add to it.
        if ((token_.kind == Kind::Character || token_.kind == Kind::Whitespace) &&
            (mode_ == kInBody || mode_ == kText || mode_ == kInCell) && reprocess_ == 0 &&
            foster_parenting_ == 0 && !pending_text_.empty() && !open_.empty() &&
            ns_of(current()) == kNamespaceHtml) {
            take_text_run();
        }
        // A self-closing flag is judged once the rules are done with the token.
        if (reprocess_ == 0 && self_closing_acknowledged_ == 0) {
            // The error is made like any other and then given its own kind, but only if it was
            // really added.
            if (add_tree_error()) out_.errors.errors.back().kind = kErrorSelfClosingNotAcknowledged;
            self_closing_acknowledged_ = 1;
        }
        // The end of the input may be repeated while templates and open text are closed; the loop
        // ends once no rule asks for it again.
        if (token_.kind == Kind::Eof && reprocess_ == 0) break;
    }
    finish();
    // A member is not moved on return by itself, and a copy would rebuild the whole tree. The
    // parser is used up after this.
    return std::move(out_);
}

void Parser::finish() {
    // Closes what is still open, after the end of the input or after an early stop.
    flush_pending_text();
    while (!open_.empty()) {
        const uint32_t n = *pop_current();
        const ParseNode& pn = node(n);
        if (pn.node_type != NodeType::Element && pn.node_type != NodeType::Template) continue;
        // pop_current judges by the last token, which after an early stop can be an end tag that
        // fits. The flag is therefore set here for each element except a body or html whose end
        // tag was met.
        if ((is_html(n, T::Body) && body_end_tag_seen_ != 0) ||
            (is_html(n, T::Html) && html_end_tag_seen_ != 0))
            continue;
        node(n).parse_flags |= kParseFlagEndTagImplied;
    }
    // The tokenizer counts its state visits itself; they are copied in once, at the end.
    const std::array<uint32_t, kTokenizerStateCount>& visits = tokenizer_.state_visits();
    for (uint32_t s = 0; s < kTokenizerStateCount; ++s)
        out_.statistics[kStateVisitStatisticsBase + s] = visits[s];
    if (auto* d = std::get_if<DocumentData>(&node(0).data)) {
        // A parsed tree has these three strings in any case, empty if nothing was given, so
        // has_doctype is what tells whether a DOCTYPE was accepted.
        if (!d->doctype_name) d->doctype_name = std::string();
        if (!d->public_identifier) d->public_identifier = std::string();
        if (!d->system_identifier) d->system_identifier = std::string();
    }
}

}  // namespace

// The parser lives for this call only. The tree holds copies of names, values and text, and refers
// to the source by offset.
ParseOutput parse(std::string_view source) {
    Parser parser(source);
    return parser.run();
}

}  // namespace vireolay::html_parser

#include "vireolay/stylesheet/stylesheet.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "platform/utf8/utf8.h"
#include "vireolay/base/invariant.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/css_tokenizer/tokenizer.h"
#include "vireolay/html/strings.h"
#include "vireolay/stylesheet/encodings.h"

namespace vireolay::stylesheet {
namespace {

// The URL of an @import: a url token, url() or src() with one string, or
// a string.
bool import_url(const ComponentValue& v, std::string& out) {
    if (v.kind == css_kind::kString) {
        out = v.text;
        return true;
    }
    std::optional<std::string> url = css_parser::url_value(v);
    if (!url) return false;
    out = std::move(*url);
    return true;
}

MediaParseContext media_context(const SheetParseContext& context) {
    MediaParseContext m;
    m.names = context.environment.names;
    m.host = context.environment.host;
    m.features = context.features;
    m.root_font_size = context.root_font_size;
    return m;
}

// The media of a nested group: the current media's lists followed by the
// new list; or the current media when the list has no queries.
std::shared_ptr<RuleMedia> extend_media(const std::shared_ptr<RuleMedia>& current,
                                        MediaQueryList list) {
    if (list.queries.empty()) return current;
    auto media = std::make_shared<RuleMedia>();
    if (current) {
        media->lists = current->lists;
        media->matches = current->matches;
    }
    media->lists.push_back(std::move(list));
    return media;
}

using css_parser::TokenRule;
using css_parser::TokenText;

void add_style_rule(Stylesheet& sheet, const TokenRule& rule, const TokenText& texts,
                    std::string_view base_url, std::shared_ptr<const RuleScope>& scope,
                    SheetParseContext& context, const std::shared_ptr<RuleMedia>& media,
                    bool& may_import) {
    css_parser::NameCache& name_cache = css_parser::NameCache::for_thread();
    css_selector::Counters counters;
    // The list keeps its room from one rule to the next (an imported sheet's
    // rules take an empty one).
    static thread_local SelectorList spare_selectors;
    SelectorList selectors = std::exchange(spare_selectors, {});
    css_selector::parse_selector_list_into(*context.environment.names, rule.prelude, texts, 0,
                                           context.document_mode, counters, &name_cache, selectors);
    struct GiveBack {
        SelectorList& list;
        ~GiveBack() {
            list.clear();
            spare_selectors = std::move(list);
        }
    } give_back{selectors};
    if (selectors.empty()) return;
    // The block is read into a store that keeps its room; the rule takes the
    // declarations at their number.
    static thread_local DeclarationStore block;
    block.declarations.clear();
    block.next_order = 0;
    css_parser::parse_declarations(block, context.environment, rule.block, texts, base_url,
                                   &name_cache);
    if (!scope) scope = std::make_shared<const RuleScope>(RuleScope{std::string(base_url), media});
    const StyleRuleRef style = StyleRule::make(scope, block);
    for (SharedSelector& selector : selectors) {
        if (selector.use_count() > 1) selector = std::make_shared<Selector>(*selector);
        selector->style = style;
        css_selector::compute_specificity(*selector);
        selector->order = static_cast<uint32_t>(sheet.entries.size());
        selector->origin = sheet.origin;
        selector->layered = sheet.layer_depth > 0 ? 1 : 0;
        sheet.entries.push_back(std::move(selector));
    }
    may_import = false;
}

void read_rules(Stylesheet& sheet, auto& reader, std::string_view base_url,
                SheetParseContext& context, const std::shared_ptr<RuleMedia>& media,
                bool top_level);

// The rules of an at-rule's block, nested in the current ones.
void parse_block(Stylesheet& sheet, const TokenRule& rule, const TokenText& texts,
                 std::string_view base_url, SheetParseContext& context,
                 const std::shared_ptr<RuleMedia>& media) {
    if (context.nesting >= kMaxNesting) return;
    ++context.nesting;
    if (media) context.media_records.push_back(media);
    css_parser::BlockRuleReader reader(rule.block, texts);
    read_rules(sheet, reader, base_url, context, media, false);
    --context.nesting;
}

// Whether the bytes read as the tokenizer's text as they are: UTF-8
// without a byte-order mark, and nothing that preprocessing changes (CR,
// FF, NUL) or that decoding replaces.
bool is_plain_text(std::string_view bytes) {
    if (bytes.size() >= 2) {
        const auto b0 = static_cast<uint8_t>(bytes[0]);
        const auto b1 = static_cast<uint8_t>(bytes[1]);
        if ((b0 == 0xFE && b1 == 0xFF) || (b0 == 0xFF && b1 == 0xFE) || (b0 == 0xEF && b1 == 0xBB))
            return false;
    }
    size_t i = 0;
    while (i < bytes.size()) {
        // Eight bytes at once while they are ASCII above CR (most of a sheet):
        // no byte of them is 0x80 or more, CR, FF or NUL.
        while (i + 8 <= bytes.size()) {
            uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            constexpr uint64_t kOnes = 0x0101010101010101ull;
            constexpr uint64_t kHigh = 0x8080808080808080ull;
            // A byte below 0x0E sets its high bit in word - 0x0E0E...; bytes of
            // 0x80 or more are caught by the first term.
            if (((word | (word - kOnes * 0x0E)) & kHigh) != 0) break;
            i += 8;
        }
        if (i >= bytes.size()) break;
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b >= 0x80) {
            const platform::utf8::Decoded d = platform::utf8::decode(bytes, i);
            if (d.status != platform::utf8::DecodeStatus::kOk) return false;
            i += d.length;
            continue;
        }
        if (b == '\r' || b == '\f' || b == 0) return false;
        ++i;
    }
    return true;
}

void add_at_rule(Stylesheet& sheet, const TokenRule& rule, const TokenText& texts,
                 std::string_view base_url, SheetParseContext& context,
                 const std::shared_ptr<RuleMedia>& media, bool& may_import) {
    const std::string name = html::ascii_lower(rule.name);
    if (!style_host::accept_at_rule(context.environment.host, name)) return;
    const StringId id = string_id::intern(*context.environment.names, name);
    const bool has_block = rule.has_block;
    if (id == names::kLayer) {
        if (!has_block) return;
        ++sheet.layer_depth;
        parse_block(sheet, rule, texts, base_url, context, media);
        --sheet.layer_depth;
        may_import = false;
    } else if (id == names::kSupports) {
        if (!has_block) return;
        const std::vector<ComponentValue> prelude =
            css_parser::to_component_values(rule.prelude, texts, false);
        size_t cursor = 0;
        bool result = false;
        if (eval_supports(prelude, cursor, result, context)) {
            css_parser::skip_whitespace(prelude, cursor);
            if (cursor == prelude.size() && result)
                parse_block(sheet, rule, texts, base_url, context, media);
        }
        may_import = false;
    } else if (id == names::kImport) {
        if (!may_import || context.imports >= kMaxImports) return;
        const std::vector<ComponentValue> prelude =
            css_parser::to_component_values(rule.prelude, texts, false);
        size_t p = 0;
        css_parser::skip_whitespace(prelude, p);
        std::string url;
        if (p >= prelude.size() || !import_url(prelude[p], url)) return;
        std::string import_base(base_url);
        const std::string text = style_host::import_css(context.environment.host, url, import_base);
        std::vector<ComponentValue> rest(prelude.begin() + static_cast<std::ptrdiff_t>(p) + 1,
                                         prelude.end());
        std::shared_ptr<RuleMedia> imported_media = extend_media(
            media, media_query::parse_media_query_list(std::move(rest), media_context(context)));
        ++context.imports;
        if (text.empty()) return;
        Stylesheet::parse(sheet, std::string_view(text), import_base, context, imported_media,
                          true);
    } else if (id == names::kMedia) {
        if (!has_block) return;
        MediaQueryList list = media_query::parse_media_query_list(
            css_parser::to_component_values(rule.prelude, texts, false), media_context(context));
        parse_block(sheet, rule, texts, base_url, context, extend_media(media, std::move(list)));
        may_import = false;
    }
}

// Handles each rule the reader gives before it reads the next.
void read_rules(Stylesheet& sheet, auto& reader, std::string_view base_url,
                SheetParseContext& context, const std::shared_ptr<RuleMedia>& media,
                bool top_level) {
    bool may_import = top_level;
    std::shared_ptr<const RuleScope> scope;  // made for the first style rule
    const TokenText texts = reader.texts();
    while (std::optional<TokenRule> rule = reader.next(top_level)) {
        if (rule->is_at_rule) {
            add_at_rule(sheet, *rule, texts, base_url, context, media, may_import);
        } else {
            add_style_rule(sheet, *rule, texts, base_url, scope, context, media, may_import);
        }
    }
}

}  // namespace

ListedSelectors listed_selectors(std::string_view text) {
    // One entry per open block: whether it holds rules (1) or declarations.
    std::vector<uint8_t> blocks{1};
    enum class Prelude : uint8_t { None, Style, At };
    Prelude prelude = Prelude::None;
    bool grouping = false;  // the at-rule's block holds rules
    uint64_t commas = 0;
    uint64_t simple = 0;
    ListedSelectors listed;
    uint32_t parens = 0;
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            continue;
        }
        if (c == '\\') {
            ++i;
            continue;
        }
        const bool rules = blocks.back() != 0;
        if (rules && prelude == Prelude::None && c != ' ' && c != '\t' && c != '\n' && c != '\r' &&
            c != '\f' && c != '{' && c != '}' && c != ';') {
            prelude = Prelude::Style;
            commas = 0;
            simple = 0;
            if (c == '@') {
                prelude = Prelude::At;
                size_t end = i + 1;
                auto name_byte = [](char b) {
                    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                           (b >= '0' && b <= '9') || b == '-';
                };
                while (end < n && name_byte(text[end])) ++end;
                const std::string_view name = text.substr(i + 1, end - i - 1);
                grouping = html::equals_ignoring_ascii_case(name, "media") ||
                           html::equals_ignoring_ascii_case(name, "supports") ||
                           html::equals_ignoring_ascii_case(name, "layer");
                i = end - 1;
                continue;
            }
        }
        const bool style_prelude = rules && prelude == Prelude::Style && parens == 0;
        if (style_prelude &&
            (c == '.' || c == '#' || c == '[' || (c == ':' && (i == 0 || text[i - 1] != ':'))))
            ++simple;
        if (c == '"' || c == '\'') {
            for (++i; i < n && text[i] != c && text[i] != '\n'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '(' || c == '[') {
            ++parens;
        } else if (c == ')' || c == ']') {
            if (parens > 0) --parens;
        } else if (parens > 0) {
            continue;
        } else if (c == ',' && rules && prelude == Prelude::Style) {
            ++commas;
        } else if (c == '{') {
            if (rules && prelude == Prelude::Style) {
                listed.selectors += commas + 1;
                listed.simple += simple;
            }
            blocks.push_back(rules && prelude == Prelude::At && grouping ? 1 : 0);
            prelude = Prelude::None;
        } else if (c == '}') {
            if (blocks.size() > 1) blocks.pop_back();
            prelude = Prelude::None;
        } else if (c == ';' && rules) {
            prelude = Prelude::None;
        }
    }
    return listed;
}

StyleRuleRef StyleRule::make(std::shared_ptr<const RuleScope> scope, DeclarationStore& store) {
    // Set once, before the first rule exists.
    static const bool release_set =
        (css_selector::set_style_rule_release(&StyleRule::release), true);
    (void)release_set;
    const std::span<Entry> moved = store.declarations.entries();
    int64_t latest = 0;
    for (const Entry& e : moved) latest = std::max<int64_t>(latest, e.second.order);
    // Every declaration a block stores takes the next order, and a later one
    // replaces an earlier: the latest order held is the last given out.
    if (latest != store.next_order)
        invariant_failed("StyleRule::make: the block's latest order is its last");
    if (moved.size() > UINT32_MAX)
        invariant_failed("StyleRule::make: a block's declarations fit a 32-bit count");
    void* memory = ::operator new(sizeof(StyleRule) + moved.size() * sizeof(Entry));
    auto* rule = new (memory) StyleRule(std::move(scope));
    for (Entry& e : moved) {
        new (rule->entries() + rule->count_) Entry(std::move(e));
        ++rule->count_;
    }
    store.declarations.clear();
    store.next_order = 0;
    return StyleRuleRef::adopt(rule);
}

StyleRule::~StyleRule() {
    for (uint32_t i = count_; i > 0; --i) entries()[i - 1].~Entry();
}

void StyleRule::release(StyleRuleHeader* header) noexcept {
    auto* rule = static_cast<StyleRule*>(header);
    rule->~StyleRule();
    ::operator delete(static_cast<void*>(rule));
}

DeclarationView StyleRule::store() const {
    const std::span<const Entry> held(entries(), count_);
    int32_t latest = 0;
    for (const Entry& e : held) latest = std::max(latest, static_cast<int32_t>(e.second.order));
    return DeclarationView(DeclarationSpan(held), latest);
}

void Stylesheet::parse(Stylesheet& sheet, SheetSource source, std::string_view base_url,
                       SheetParseContext& context, std::shared_ptr<RuleMedia> media,
                       bool top_level) {
    if (context.nesting >= kMaxNesting) return;
    ++context.nesting;
    if (media) context.media_records.push_back(media);
    // Text is tokenized as the rules are read, and each rule is handled
    // before the next is read: neither the tokens nor the rules of a whole
    // sheet are held at once.
    std::string decoded;
    std::string_view text = source;
    if (!is_plain_text(text)) {
        decoded = css_parser::preprocess(encodings::decode_sheet(text));
        text = decoded;
    }
    // Real sheets hold an entry per 40 to 80 bytes: room for one per 128
    // saves the first doublings without holding much that is not used.
    if (sheet.entries.empty()) sheet.entries.reserve(text.size() / 128);
    css_parser::TextRuleReader reader(text);
    read_rules(sheet, reader, base_url, context, media, top_level);
    --context.nesting;
}

}  // namespace vireolay::stylesheet

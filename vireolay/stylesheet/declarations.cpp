#include "vireolay/stylesheet/declarations.h"

#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay {
namespace {

struct ParsedDeclaration {
  std::string name;
  std::vector<ComponentValue> value;
  bool important = false;
};

bool is_ws(const ComponentValue& v) { return v.kind == css_kind::kWhitespace; }

void trim_back(std::vector<ComponentValue>& v) {
  while (!v.empty() && is_ws(v.back())) v.pop_back();
}

bool raw_inner_valid(const std::vector<ComponentValue>& values, bool top) {
  for (const ComponentValue& v : values) {
    switch (v.kind) {
      case css_kind::kRightParen:
      case css_kind::kRightBracket:
      case css_kind::kRightBrace:
      case css_kind::kBadString:
      case css_kind::kBadUrl:
        return false;
      case '!':
      case css_kind::kSemicolon:
        if (top) return false;
        break;
      default:
        break;
    }
    if (!css_kind::is_token(v.kind)) {
      if (v.children.empty()) return false;
      if (!raw_inner_valid(v.children, false)) return false;
    }
  }
  return true;
}

}  // namespace

namespace style {

bool is_valid_raw_value(const std::vector<ComponentValue>& values) {
  return raw_inner_valid(values, true);
}

void store_raw_value(const void*, DeclarationStore& store, StringTable&, StringId property,
                     std::vector<ComponentValue> value, std::string_view, bool important,
                     const StyleHost*) {
  if (value.empty() || !is_valid_raw_value(value)) return;
  Declaration declared;
  declared.has_var = css_parser::contains_var(value);
  declared.value = CssValue::raw(std::move(value));
  declared.important = important;
  store_declaration(store, property, std::move(declared));
}

}  // namespace style

namespace css_parser {

void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        const std::vector<ComponentValue>& values, std::string_view base_url) {
  std::vector<ComponentValue> copy = values;
  parse_declarations(store, environment, std::move(copy), base_url);
}

void parse_declarations(DeclarationStore& store, const ParseEnvironment& environment,
                        std::vector<ComponentValue>&& values, std::string_view base_url) {
  std::vector<ParsedDeclaration> found;
  const size_t n = values.size();
  size_t p = 0;
  auto skip_past_semicolon = [&] {
    while (p < n && values[p].kind != css_kind::kSemicolon) ++p;
    if (p < n) ++p;
  };
  while (p < n) {
    const ComponentValue& v = values[p];
    if (is_ws(v) || v.kind == css_kind::kSemicolon) {
      ++p;
    } else if (v.kind == css_kind::kEnd) {
      break;
    } else if (v.kind == css_kind::kAtKeyword) {
      // An at-rule: up to a ";" or through its "{" block. It has no effect here.
      ++p;
      while (p < n && values[p].kind != css_kind::kSemicolon &&
             values[p].kind != css_kind::kBraceBlock) {
        ++p;
      }
      if (p < n) ++p;
    } else if (v.kind == '&') {
      // A nested style rule: through its "{" block. It has no effect here.
      ++p;
      while (p < n && values[p].kind != css_kind::kBraceBlock) ++p;
      if (p < n) ++p;
    } else if (v.kind == css_kind::kIdent) {
      ParsedDeclaration d;
      d.name = std::move(values[p].text);
      ++p;
      while (p < n && is_ws(values[p])) ++p;
      if (p >= n || values[p].kind != css_kind::kColon) {
        skip_past_semicolon();
        continue;
      }
      ++p;
      while (p < n && is_ws(values[p])) ++p;
      // White space at the top of a value is dropped below in any case, so
      // the value takes only the rest, in a vector of their number.
      size_t end = p, kept = 0;
      for (; end < n && values[end].kind != css_kind::kSemicolon; ++end) kept += !is_ws(values[end]);
      d.value.reserve(kept);
      for (; p < end; ++p)
        if (!is_ws(values[p])) d.value.push_back(std::move(values[p]));
      // "!important", with white space or comments allowed after the "!".
      const size_t m = d.value.size();
      if (m >= 2 && d.value[m - 1].kind == css_kind::kIdent &&
          html::equals_ignoring_ascii_case(d.value[m - 1].text, "important")) {
        size_t bang = m - 1;
        while (bang > 0 && is_ws(d.value[bang - 1])) --bang;
        if (bang > 0 && d.value[bang - 1].kind == '!') {
          d.value.resize(bang - 1);
          d.important = true;
          trim_back(d.value);
        }
      }
      found.push_back(std::move(d));
    } else {
      skip_past_semicolon();
    }
  }

  const bool saved_suppress = store.suppress_raw_copies;
  // A new block mostly stores one declaration per name found: room for
  // them at once, not by doubling.
  if (store.declarations.empty()) store.declarations.reserve(found.size());
  for (ParsedDeclaration& d : found) {
    if (d.name == "-vl-anim") store.suppress_raw_copies = true;
    remove_whitespace(d.value, false);
    if (!d.name.starts_with("--")) {
      for (char& c : d.name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (!style_host::accept_declaration(environment.host, d.name, d.value)) continue;
    const StringId property = string_id::intern(*environment.names, d.name);
    if (environment.properties.parse != nullptr) {
      environment.properties.parse(environment.properties.context, store, *environment.names,
                                   property, std::move(d.value), base_url, d.important,
                                   environment.host);
    } else {
      style::store_raw_value(nullptr, store, *environment.names, property, std::move(d.value),
                             base_url, d.important, environment.host);
    }
  }
  store.suppress_raw_copies = saved_suppress;
  store.declarations.shrink_to_fit();
}

}  // namespace css_parser
}  // namespace vireolay

// Checks of what a widget asks of the client through its script interface:
// links, copied text, labels, request options, haptics and wallet calls.
#include <cmath>

#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::sdk_policy {

namespace {

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
    return is_lower(c) || (c >= 'A' && c <= 'Z') || is_digit(c);
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Expects a host already in lower case, since upper case letters are refused. Each label between
// dots must have 1 to 63 characters and no hyphen at either end, so "a..b" and a name with a
// trailing dot fail on an empty label.
bool host_ok(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        std::string_view label = std::string_view(host).substr(
            start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label)
            if (!is_lower(c) && !is_digit(c) && c != '-') return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

// The rest of a URL after its authority, percent-encoded; refused on a
// byte that may not stand there.
std::optional<std::string> encode_rest(std::string_view rest) {
    // ASCII outside this set and the alphanumerics, such as a space or a double quote, makes the
    // whole URL fail; it is not encoded. The percent sign has its own branch because it needs two
    // hex digits after it.
    static constexpr std::string_view kKept = "-._~:/?#[]@!$&'()*+,;=";
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < rest.size();) {
        unsigned char c = static_cast<unsigned char>(rest[i]);
        if (c < 0x80) {
            if (is_alnum(char(c)) || kKept.find(char(c)) != std::string_view::npos) {
                out += char(c);
            } else if (c == '%') {
                if (i + 2 >= rest.size()) return std::nullopt;
                if (!is_hex(rest[i + 1]) || !is_hex(rest[i + 2])) return std::nullopt;
                // Only the percent sign is copied here. The two digits pass through the next
                // rounds as alphanumerics, so an existing escape is kept as written and not
                // encoded twice.
                out += '%';
            } else {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        // The lead byte gives the expected length, and a stray continuation byte such as 0x80 gets
        // 1, which the next test refuses. A valid sequence is escaped byte by byte: 0xC3 0xA9
        // becomes "%C3%A9".
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + len > rest.size() || !well_formed(rest.substr(i, len)) || len == 1)
            return std::nullopt;
        for (size_t k = 0; k < len; ++k) {
            unsigned char b = static_cast<unsigned char>(rest[i + k]);
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        i += len;
    }
    return out;
}

// Looks at the characters only and decodes nothing: the standard and the URL forms of the alphabet
// may both occur, and max covers the padding too. Missing and null values fail, so an optional
// field must be tested with absent first.
bool base64_text(const json::JsonValue* v, size_t max) {
    if (!v || !v->is_string()) return false;
    std::string_view s = v->as_string();
    if (s.empty() || s.size() > max) return false;
    size_t body = s.size();
    if (body && s[body - 1] == '=') --body;
    if (body && s[body - 1] == '=') --body;
    // Up to two trailing "=" have been set aside; a text of padding alone has no content and
    // fails.
    if (body == 0) return false;
    for (size_t i = 0; i < body; ++i) {
        char c = s[i];
        if (!is_alnum(c) && c != '+' && c != '-' && c != '/' && c != '_') return false;
    }
    return true;
}

bool friendly_address(std::string_view s) {
    if (s.size() != 48) return false;
    for (char c : s)
        if (!is_alnum(c) && c != '+' && c != '-' && c != '/' && c != '_') return false;
    return true;
}

// A head of 0 means neither prefix matched. Otherwise exactly 64 hex digits must follow, for 66
// characters in all with "0:" and 67 with "-1:".
bool raw_address(std::string_view s) {
    size_t head = s.starts_with("0:") ? 2 : s.starts_with("-1:") ? 3 : 0;
    if (head == 0 || s.size() != head + 64) return false;
    for (char c : s.substr(head))
        if (!is_hex(c)) return false;
    return true;
}

// The value must already be known to be an object; the callers test that first. One key outside
// the list refuses the whole object, so a new field has to be added to the list as well as read.
bool keys_within(const json::JsonValue& obj, std::initializer_list<std::string_view> allowed) {
    for (const json::JsonValue::Entry& e : obj.as_object()) {
        bool found = false;
        for (std::string_view a : allowed) found = found || e.key == a;
        if (!found) return false;
    }
    return true;
}

// An explicit null counts the same as a key left out. This is for optional fields.
bool absent(const json::JsonValue* v) {
    return !v || v->is_null();
}

// An empty answer means refusal, while a target with neither field set is a success. The network
// is compared as text, so the number -239 is refused where the string "-239" passes. The sender
// may have either address form.
std::optional<WalletTarget> check_target(const json::JsonValue& params) {
    WalletTarget t;
    const json::JsonValue* network = params.get("network");
    if (!absent(network)) {
        if (!network->is_string() ||
            (network->as_string() != "-239" && network->as_string() != "-3"))
            return std::nullopt;
        t.network = network->as_string();
    }
    const json::JsonValue* from = params.get("from");
    if (!absent(from)) {
        if (!from->is_string() ||
            !(friendly_address(from->as_string()) || raw_address(from->as_string())))
            return std::nullopt;
        t.from = from->as_string();
    }
    return t;
}

bool string_plain(const json::JsonValue* v, size_t max) {
    return v && v->is_string() && plain_text(v->as_string(), max);
}

}  // namespace

// Compares exactly, so the host must be in lower case. With a listed host a.example, both
// a.example and x.a.example match, but xa.example does not, because the character before the
// suffix must be a dot.
bool is_messenger_link_host(std::string_view host) {
    for (std::string_view own : kMessengerLinkHosts) {
        if (host == own) return true;
        // The size test leaves room for the dot and at least one character before it, which also
        // keeps the index below in range.
        if (host.size() > own.size() + 1 && host.ends_with(own) &&
            host[host.size() - own.size() - 1] == '.')
            return true;
    }
    return false;
}

// Rebuilds the link from its checked parts instead of returning the input: scheme and host come
// out in lower case, the port as written, the rest percent-encoded. Callers should use the
// returned text, as it can differ from what was passed in.
std::optional<std::string> check_link_url(std::string_view method, std::string_view url) {
    if (url.size() < 8 || url.size() > 256) return std::nullopt;
    std::string scheme;
    for (char c : url.substr(0, 8)) scheme += lower(c);
    if (scheme != "https://") return std::nullopt;
    size_t end = url.find_first_of("#/?", 8);
    if (end == std::string_view::npos) end = url.size();
    std::string_view authority = url.substr(8, end - 8);
    // Refusing "@" rules out user information, so what stands before the colon is the host itself.
    if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host_text = authority;
    std::optional<std::string_view> port;
    if (size_t colon = authority.find(':'); colon != std::string_view::npos) {
        host_text = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        // Five digits reach at most 99999, so the sum below cannot overflow before it is held
        // against 65535.
        if (port->empty() || port->size() > 5) return std::nullopt;
        uint32_t value = 0;
        for (char c : *port) {
            if (!is_digit(c)) return std::nullopt;
            value = value * 10 + uint32_t(c - '0');
        }
        if (value > 65535) return std::nullopt;
    }
    std::string host;
    for (char c : host_text) host += lower(c);
    if (!host_ok(host)) return std::nullopt;
    bool own = is_messenger_link_host(host);
    // The test works both ways: openMarvolenLink takes only the listed hosts and their subdomains,
    // and every other method takes only hosts outside them.
    if ((method == "openMarvolenLink") != own) return std::nullopt;
    std::optional<std::string> rest = encode_rest(url.substr(end));
    if (!rest) return std::nullopt;
    std::string out = "https://" + host;
    if (port) out += ":" + std::string(*port);
    out += *rest;
    // The limit is applied again because escaping triples each non-ASCII byte: 200 such bytes grow
    // to 600 characters.
    if (out.size() > 256) return std::nullopt;
    return out;
}

std::optional<std::string> check_copy_text(std::string_view text) {
    if (!well_formed(text)) return std::nullopt;
    // The limit is in UTF-16 units, not bytes, so a 4-byte character counts as two and 128 of them
    // fill it. The form is checked first, since the count does not report malformed text.
    size_t n = utf16_length(text);
    if (n < 1 || n > 256) return std::nullopt;
    return std::string(text);
}

std::optional<std::string> check_label(const json::JsonValue& value) {
    if (!value.is_string()) return std::nullopt;
    std::string_view s = value.as_string();
    // Unlike the copied text, a label is limited in bytes, so 64 holds only 32 two-byte
    // characters.
    if (s.empty() || s.size() > 64 || !well_formed(s)) return std::nullopt;
    return std::string(s);
}

std::optional<std::string> check_resize_anchor(const json::JsonValue& value) {
    if (!value.is_string()) return std::nullopt;
    if (value.as_string() != "top" && value.as_string() != "bottom") return std::nullopt;
    return std::string(value.as_string());
}

// An empty object and a null wallet both give the default options; a wallet of another type than
// boolean, or an unknown key, refuses the request.
std::optional<RequestOptions> check_request_options(const json::JsonValue& value) {
    if (!value.is_object() || !keys_within(value, {"wallet"})) return std::nullopt;
    RequestOptions o;
    const json::JsonValue* wallet = value.get("wallet");
    if (absent(wallet)) return o;
    if (!wallet->is_bool()) return std::nullopt;
    o.wallet = wallet->as_bool();
    return o;
}

std::optional<HapticRequest> check_haptic(const json::JsonValue::Array& args) {
    if (args.empty() || !args[0].is_string()) return std::nullopt;
    const std::string kind(args[0].as_string());
    // Handles the kinds that need a style: exactly two arguments, the second one of the listed
    // names. A selection takes no style, so there a second argument is refused.
    auto one_of =
        [&](std::initializer_list<std::string_view> styles) -> std::optional<HapticRequest> {
        if (args.size() != 2 || !args[1].is_string()) return std::nullopt;
        for (std::string_view s : styles)
            if (args[1].as_string() == s) return HapticRequest{kind, std::string(s)};
        return std::nullopt;
    };
    if (kind == "impact") return one_of({"light", "medium", "heavy", "rigid", "soft"});
    if (kind == "notification") return one_of({"error", "success", "warning"});
    if (kind == "selection" && args.size() == 1) return HapticRequest{kind, std::nullopt};
    return std::nullopt;
}

// The type picks which keys may appear and which are required, so a schema sent with a text
// request is refused. The sender and network are common to the three types and are checked once at
// the end.
std::optional<SignDataRequest> check_sign_data(const json::JsonValue& params) {
    if (!params.is_object()) return std::nullopt;
    const json::JsonValue* type = params.get("type");
    if (!type || !type->is_string()) return std::nullopt;
    SignDataRequest r;
    std::string_view t = type->as_string();
    if (t == "text") {
        if (!keys_within(params, {"type", "network", "from", "text"}) ||
            !string_plain(params.get("text"), 4096))
            return std::nullopt;
        r.variant = SignDataRequest::Variant::text;
        // The check above has shown that the key is present and holds a string, so the pointer can
        // be used directly.
        r.text = params.get("text")->as_string();
    } else if (t == "binary") {
        if (!keys_within(params, {"type", "network", "from", "bytes"}) ||
            !base64_text(params.get("bytes"), 4096))
            return std::nullopt;
        r.variant = SignDataRequest::Variant::binary;
        r.bytes = params.get("bytes")->as_string();
    } else if (t == "cell") {
        if (!keys_within(params, {"type", "network", "from", "schema", "cell"}) ||
            !string_plain(params.get("schema"), 1024) || !base64_text(params.get("cell"), 4096))
            return std::nullopt;
        r.variant = SignDataRequest::Variant::cell;
        r.schema = params.get("schema")->as_string();
        r.cell = params.get("cell")->as_string();
    } else {
        return std::nullopt;
    }
    std::optional<WalletTarget> target = check_target(params);
    if (!target) return std::nullopt;
    r.target = std::move(*target);
    return r;
}

std::optional<TransactionRequest> check_send_transaction(const json::JsonValue& params) {
    if (!params.is_object() || !keys_within(params, {"from", "network", "messages", "valid_until"}))
        return std::nullopt;
    TransactionRequest r;
    const json::JsonValue* until = params.get("valid_until");
    if (!absent(until)) {
        if (!until->is_number()) return std::nullopt;
        double v = until->as_number();
        // Accepts whole numbers from 1 to 2^32 - 1; 0, 1.5 and 4294967296 are refused. The range
        // must be settled before the cast, since converting a double that does not fit the integer
        // type is undefined.
        if (!std::isfinite(v) || std::floor(v) != v || v < 1 || v > 4294967295.0)
            return std::nullopt;
        r.valid_until = int64_t(v);
    }
    std::optional<WalletTarget> target = check_target(params);
    if (!target) return std::nullopt;
    r.target = std::move(*target);
    const json::JsonValue* messages = params.get("messages");
    if (!messages || !messages->is_array() || messages->as_array().empty() ||
        messages->as_array().size() > 255)
        return std::nullopt;
    size_t attached = 0;
    for (const json::JsonValue& m : messages->as_array()) {
        if (!m.is_object() || !keys_within(m, {"address", "amount", "payload", "stateInit"}))
            return std::nullopt;
        const json::JsonValue* address = m.get("address");
        // Only the 48-character form is accepted for a recipient, while the sender in check_target
        // may also use the raw form.
        if (!address || !address->is_string() || !friendly_address(address->as_string()))
            return std::nullopt;
        const json::JsonValue* amount = m.get("amount");
        if (!amount || !amount->is_string()) return std::nullopt;
        std::string_view a = amount->as_string();
        // The amount stays a decimal text, since 37 digits do not fit a 64-bit integer. "0"
        // passes, but "05" fails for its leading zero.
        if (a.empty() || a.size() > 37 || (a.size() > 1 && a[0] == '0')) return std::nullopt;
        for (char c : a)
            if (!is_digit(c)) return std::nullopt;
        TransactionMessage out{std::string(address->as_string()), std::string(a), std::nullopt,
                               std::nullopt};
        // Both optional fields go through the same test, and the result is written through a
        // pointer into out. This has to finish before out is moved into the list.
        for (auto [key, slot] :
             {std::pair{"payload", &out.payload}, std::pair{"stateInit", &out.state_init}}) {
            const json::JsonValue* v = m.get(key);
            if (absent(v)) continue;
            if (!base64_text(v, 8192)) return std::nullopt;
            attached += v->as_string().size();
            *slot = v->as_string();
        }
        r.messages.push_back(std::move(out));
    }
    // The total covers the payloads and state of all messages together: eight fields of the full
    // 8192 characters just fit, and one more character fails.
    if (attached > 65536) return std::nullopt;
    return r;
}

// Names are matched exactly and any other answers false, so a further method that needs activation
// must be added here.
bool needs_activation(std::string_view method) {
    return method == "openMarvolenLink" || method == "openLink" || method == "copyText";
}

}  // namespace sandbox::sdk_policy

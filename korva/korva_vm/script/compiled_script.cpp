/*
 * Copies a compiled script out of an agent's heap into tables without heap handles, and installs
 * such a copy in a realm and runs it. Copier walks depth first from the declared functions and the
 * body, turning each handle into an index into the copy's tables, with memos so that a shared item
 * is listed once. Installer goes back the other way: strings, objects, caches and shapes, then
 * executables, which use all of these. Nested executables come before those that refer to them,
 * and the script's own is last. Content that cannot be copied gives a refusal; broken indexes
 * panic.
 */
#include "korva/korva_vm/script/compiled_script.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/eval.h"
#include "korva/korva_vm/script/first_call.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva::script {
namespace {

using Refusal = std::string_view;
// Holds either the copied part or the reason for a refusal. The reasons are views of the literals
// below, so they stay valid after the Copier is gone.
template <class T>
using Copied = std::expected<T, Refusal>;

constexpr Refusal kSelfReference = "an executable that refers to itself";
constexpr Refusal kOtherObject = "an object constant that is not a RegExp or template literal's";
constexpr Refusal kNotTemplate = "an array constant that is not a template object";
constexpr Refusal kUsedRegExp = "a RegExp literal that was used";
constexpr Refusal kCacheWithoutKey = "a property lookup cache without a key";
constexpr Refusal kSymbolKey = "a symbol or private name property key";
constexpr Refusal kOtherPrototype = "an object literal shape with another prototype";
constexpr Refusal kShortHeapString = "a heap string short enough to be a small string";
constexpr Refusal kBodyNotLast = "a script executable referred to from its own functions";
// Marks a binding site whose identifier is not among the executable's constants. Positions too
// large for 16 bits are folded into it as well.
constexpr uint16_t kNoSiteName = 0xFFFF;

// Compares by raw word, so two heap strings match when they are the same string in the heap, not
// when their text is equal.
uint64_t bits_of(Value v) {
    return v.word;
}

// WTF-8 is UTF-8 unless it encodes a surrogate (ED A0..BF).
bool is_utf8(std::string_view text) {
    // In well-formed text the byte ED can only start a sequence, so looking at neighbouring bytes
    // is enough: ED 9F BF (U+D7FF) passes and ED A0 80 (U+D800) does not. Writing the bound as i +
    // 1 keeps empty text from wrapping below zero.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (uint8_t(text[i]) == 0xED && uint8_t(text[i + 1]) >= 0xA0) return false;
    return true;
}

// The site's identifier as a Value: a heap string by its 0-based index, or
// a small string's inline bytes.
Value site_identifier(const bytecode::BindingSiteCache& site) {
    // A first byte of 0 marks a heap string, with its index in the next four bytes, lowest first.
    // Bytes 00 02 01 00 00 give 0x0102 = 258, and since heap handles count from 1 the Value gets
    // index 259.
    if (site.name[0] == 0) {
        uint32_t index = 0;
        for (int i = 0; i < 4; ++i) index |= uint32_t(site.name[1 + i]) << (8 * i);
        return Value::heap(Tag::String, index + 1);
    }
    uint64_t word;
    std::memcpy(&word, site.name, 8);
    // The low byte gives way to the small string's tag, and the seven bytes above it stay as the
    // inline text.
    return Value::from_word((word & ~uint64_t(0xFF)) | uint8_t(Tag::SmallString));
}

// One Copier serves a whole script, so that the declared functions and the body share the same
// tables and memos. Each memo goes from a heap handle to the index in the output. A refusal leaves
// the output partly filled and handles still in visiting_, so both the copier and its output must
// then be dropped.
class Copier {
  public:
    Copier(Agent& agent, const RealmRecord& realm, CompiledScript& out)
        : agent_(agent),
          object_prototype_(realm.object_prototype),
          function_prototype_(realm.function_prototype),
          out_(out) {
        // The heap finds a cache by its key, but compiled code holds just the cache's number. This
        // builds the reverse map once, so that cache_index() can get from a number back to its
        // key.
        agent.heap.lookup_caches.by_key.for_each([&](const KeyEntry& e) {
            uint64_t word;
            std::memcpy(&word, e.key, 8);
            cache_keys_.emplace(e.value, PropertyKey{Value::from_word(word)});
        });
    }

    // An executable gets its index after everything it refers to. If a body holds functions f and
    // g with nothing nested in them, f becomes 0, g 1 and the body 2. Installer depends on this
    // order, since it can only refer to executables it has already added.
    Copied<uint32_t> executable(uint32_t handle) {
        if (auto it = executable_memo_.find(handle); it != executable_memo_.end())
            return it->second;
        // The memo is filled when a copy is finished, so a handle found here is still being copied
        // further up the path. Following it would never end.
        if (std::find(visiting_.begin(), visiting_.end(), handle) != visiting_.end())
            return std::unexpected(kSelfReference);
        // Handles count from 1, which is why the record is read at handle - 1 below and 0 is no
        // valid handle.
        if (handle == 0 || handle > agent_.executables.size())
            invalid_handle_panic("Executable(" + std::to_string(handle) + ")");
        visiting_.push_back(handle);
        // Copying pushes nothing to the executables vector, but the record
        // is read again by index after each nested copy all the same.
        auto record = [&]() -> const bytecode::Executable& {
            return agent_.executables[handle - 1];
        };
        CompiledExecutable out;
        out.instructions = record().instructions;
        out.instruction_length = record().instruction_length;
        out.case_tables = record().case_tables;
        out.direct_argument_count = record().direct_argument_count;
        out.environment_mode = record().executable_byte;
        if (!record().code) panic("an Executable without its code block");
        // Sharing ownership keeps the code block alive over the nested copies, while its constants
        // and caches are still to be read.
        const std::shared_ptr<const bytecode::ExecutableCode> code = record().code;

        std::unordered_map<uint64_t, uint16_t> string_positions;
        // When a string occurs twice among the constants, try_emplace keeps its first position.
        for (size_t i = 0; i < code->constants.size(); ++i)
            if (code->constants[i].is_string())
                string_positions.try_emplace(bits_of(code->constants[i]),
                                             uint16_t(std::min<size_t>(i, kNoSiteName)));
        // A site may name its identifier by heap index, which means nothing in another heap. The
        // copy therefore stores the position of the same string among the constants, which holds
        // wherever the constants are rebuilt.
        for (const bytecode::BindingSiteCache& site : record().binding_site_caches) {
            auto it = string_positions.find(bits_of(site_identifier(site)));
            out.site_names.push_back(it == string_positions.end() ? kNoSiteName : it->second);
        }
        const auto functions = record().function_expressions();
        for (const bytecode::FunctionExpressionRecord& f : functions) {
            KORVA_TRY(t, function_template(f));
            out.function_templates.push_back(std::move(*t));
        }
        const auto arrows = record().arrow_function_expressions();
        for (const bytecode::FunctionExpressionRecord& f : arrows) {
            KORVA_TRY(t, function_template(f));
            out.arrow_templates.push_back(std::move(*t));
        }
        const auto initializers = record().class_initializers();
        for (const bytecode::ClassInitializerRecord& c : initializers) {
            CompiledClassInitializer init;
            init.derived = c.derived;
            // Handle 0 stands for no field initializers and leaves the body unset, and Installer
            // turns an unset body back into 0.
            if (c.field_initializers != 0) {
                KORVA_TRY(body, executable(c.field_initializers));
                init.body = *body;
            }
            if (!c.name.is_empty()) {
                KORVA_TRY(name, string(c.name));
                init.name = *name;
            }
            out.class_initializers.push_back(std::move(init));
        }
        // This word is the handle of one more executable, or 0 for none. It is copied like a
        // nested one, so it also gets a lower index than this executable.
        if (const uint32_t further = record().executable_word; further != 0) {
            KORVA_TRY(body, executable(further));
            out.further_executable = *body;
        }
        // Caches, constants and shapes are pushed in their original order, because the
        // instructions are copied unchanged and refer to them by position.
        for (uint32_t cache : code->caches) {
            KORVA_TRY(index, cache_index(cache));
            out.caches.push_back(*index);
        }
        for (Value v : code->constants) {
            KORVA_TRY(c, constant(v));
            out.constants.push_back(std::move(*c));
        }
        const std::vector<Value> wide = record().wide_constants;
        for (Value v : wide) {
            KORVA_TRY(c, constant(v));
            out.values.push_back(std::move(*c));
        }
        const std::vector<uint32_t> shapes = record().shapes;
        for (uint32_t shape : shapes) {
            KORVA_TRY(index, shape_index_of(shape));
            out.shapes.push_back(*index);
        }
        // The index is taken only now, since the nested copies above have pushed their own
        // entries. Two new nested executables in an empty table took 0 and 1, and this one gets 2.
        const uint32_t index = uint32_t(out_.executables.size());
        out_.executables.push_back(std::move(out));
        executable_memo_.emplace(handle, index);
        visiting_.pop_back();
        return index;
    }

    // Used for nested functions and, from outside the class, for the script's declared functions.
    // A handle of 0 or an empty name leaves the matching field unset.
    Copied<CompiledFunctionTemplate> function_template(
        const bytecode::FunctionExpressionRecord& f) {
        CompiledFunctionTemplate t;
        t.span_start = f.source_start;
        t.span_end = f.source_end;
        t.argument_count = f.expected_argument_count;
        t.kind = f.kind;
        t.strict = f.strict;
        t.naming = f.naming;
        t.own_name_binding = f.own_name_binding;
        if (f.executable != 0) {
            KORVA_TRY(body, executable(f.executable));
            t.body = *body;
        }
        if (!f.name.is_empty()) {
            KORVA_TRY(name, string(f.name));
            t.name = *name;
        }
        return t;
    }

    // The result has one of two forms: a small string as an inline value, or an empty inline value
    // with an index into the string table. Readers test the inline value first, so the index
    // counts only when that is empty.
    Copied<CompiledString> string(Value s) {
        if (s.is_small_string()) return CompiledString{s, 0};
        if (!s.is_heap_string()) panic("a compiled string that is not a String");
        if (auto it = string_memo_.find(s.heap_index()); it != string_memo_.end())
            return CompiledString{Value::empty(), it->second};
        std::string text;
        {
            // The view points into the heap, so its bytes are copied into a std::string before the
            // scope that holds off collection ends.
            NoGc scope(agent_);
            StringText t(scope, s);
            text = std::string(t.text().view());
        }
        // Seven bytes are what a small string holds, its word of eight less the tag. A heap string
        // that short is refused, not copied in the other form.
        if (text.size() <= 7) return std::unexpected(kShortHeapString);
        const uint32_t index = uint32_t(out_.strings.size());
        // This must be worked out before the text is moved into the table on the next line.
        const bool utf8 = is_utf8(text);
        out_.strings.push_back(CompiledStringText{std::move(text), utf8});
        string_memo_.emplace(s.heap_index(), index);
        return CompiledString{Value::empty(), index};
    }

    Copied<CompiledPropertyKey> property_key(PropertyKey key) {
        const Value v = key.value;
        if (v.is_heap_string()) {
            KORVA_TRY(s, string(v));
            return CompiledPropertyKey{s->inline_value, s->index};
        }
        if (v.is_small_string() || v.tag() == Tag::Integer) return CompiledPropertyKey{v, 0};
        // A symbol or private name is known by its identity in this heap, which no text or number
        // in the copy could stand for.
        return std::unexpected(kSymbolKey);
    }

    // A cache is copied as its key alone. Installing asks the target heap for the cache of that
    // key, so nothing the cache has learned is carried over.
    Copied<uint32_t> cache_index(uint32_t cache) {
        if (auto it = cache_memo_.find(cache); it != cache_memo_.end()) return it->second;
        auto key = cache_keys_.find(cache);
        if (key == cache_keys_.end()) return std::unexpected(kCacheWithoutKey);
        KORVA_TRY(copied, property_key(key->second));
        const uint32_t index = uint32_t(out_.caches.size());
        out_.caches.push_back(*copied);
        cache_memo_.emplace(cache, index);
        return index;
    }

    Copied<uint32_t> shape_index_of(uint32_t shape) {
        if (auto it = shape_memo_.find(shape); it != shape_memo_.end()) return it->second;
        if (korva::shape_index(shape) == 0) panic("an object literal shape of index 0");
        const ObjectShapeRecord record = agent_.heap.shapes[shape];
        CompiledShape out;
        // The marker bit is part of the handle and not of the record. The memo uses the whole
        // handle, so the same shape with and without the bit gives two entries.
        out.marker = (shape & kNonExtensibleBit) != 0;
        // An absent prototype and null are treated alike. Apart from these, just the realm's own
        // object prototype can be named in the copy.
        if (record.prototype.same_handle(kNoObject) || record.prototype.is_null()) {
            out.null_prototype = true;
        } else if (!record.prototype.same_handle(object_prototype_)) {
            return std::unexpected(kOtherPrototype);
        }
        const std::vector<PropertyKey> keys = [&] {
            auto span =
                agent_.heap.elements.get_keys(record.keys_class, record.keys, record.key_count);
            return std::vector<PropertyKey>(span.begin(), span.end());
        }();
        for (PropertyKey k : keys) {
            // An empty slot ends the list of keys, even if the record counts more.
            if (k.value.is_empty()) break;
            KORVA_TRY(copied, property_key(k));
            out.keys.push_back(*copied);
        }
        const uint32_t index = uint32_t(out_.shapes.size());
        out_.shapes.push_back(std::move(out));
        shape_memo_.emplace(shape, index);
        return index;
    }

    Copied<CompiledConstant> constant(Value v) {
        CompiledConstant c;
        switch (v.tag()) {
            case Tag::Undefined:
            case Tag::Null:
            case Tag::Boolean:
            case Tag::Integer:
            case Tag::SmallF64:
            case Tag::SmallBigInt:
            case Tag::SmallString:
                // These values hold their content in the word itself and point to nothing in the
                // heap, so the word can be copied as it is.
                c.inline_value = v;
                return c;
            case Tag::Number:
                c.kind = CompiledConstant::Kind::Number;
                // The number itself is copied and not its heap index; the same goes for a BigInt
                // below.
                c.number = agent_.heap.numbers[NumberIndex{v.heap_index()}];
                return c;
            case Tag::BigInt:
                c.kind = CompiledConstant::Kind::BigInt;
                c.bigint = agent_.heap.bigints[BigIntIndex{v.heap_index()}];
                return c;
            case Tag::String: {
                KORVA_TRY(s, string(v));
                c.kind = CompiledConstant::Kind::String;
                // Small strings were dealt with above, so this is a heap string and string() has
                // answered with a table index.
                c.index = s->index;
                return c;
            }
            default:
                break;
        }
        // Objects are matched by identity, so two constants that refer to one template object get
        // one index and are one object again after installing. The search is linear over the
        // objects copied so far.
        for (const auto& [seen, index] : object_memo_) {
            if (seen.same_handle(v)) {
                c.kind = CompiledConstant::Kind::Object;
                c.index = index;
                return c;
            }
        }
        CompiledObject object;
        // The two prototypes are stored by their role. Installer fills in those of the target
        // realm, not copies of these.
        if (v.same_handle(object_prototype_)) {
            object.kind = CompiledObject::Kind::ObjectPrototype;
        } else if (v.same_handle(function_prototype_)) {
            object.kind = CompiledObject::Kind::FunctionPrototype;
        } else if (v.tag() == Tag::RegExp) {
            const RegExpRecord& r =
                agent_.heap.exotics.regexps[HeapIndex<RegExpKind>{v.heap_index()}];
            // An untouched literal has no backing object and a last index that is unset or 0.
            // Anything else is state from running code, which the copy has no field for.
            if (r.backing_object != 0 || (r.last_index != kLastIndexUnset && r.last_index != 0))
                return std::unexpected(kUsedRegExp);
            object.kind = CompiledObject::Kind::RegExpLiteral;
            object.flag_bits = r.flag_bits;
            const Value source = r.source_text;
            KORVA_TRY(pattern, constant(source));
            object.pattern = std::move(*pattern);
        } else if (v.tag() == Tag::Array) {
            KORVA_TRY(copied, template_object(v.heap_index(), object));
        } else {
            return std::unexpected(kOtherObject);
        }
        const uint32_t index = uint32_t(out_.objects.size());
        out_.objects.push_back(std::move(object));
        object_memo_.emplace_back(v, index);
        c.kind = CompiledConstant::Kind::Object;
        c.index = index;
        return c;
    }

    // Recognises a template object by its form: an array with a backing object that has an own
    // "raw" array of equal length. The result is true whenever it succeeds; it is there so that a
    // refusal can be passed on.
    Copied<bool> template_object(uint32_t array, CompiledObject& out) {
        out.kind = CompiledObject::Kind::TemplateObject;
        const uint32_t backing = agent_.heap.arrays.backing_object(ArrayIndex{array});
        // Without a backing object the array cannot have the extra property "raw".
        if (backing == 0) return std::unexpected(kNotTemplate);
        auto raw = OrdinaryObject::get_own_property(agent_, backing,
                                                    PropertyKey{Value::small_string("raw")});
        if (!raw || raw->value.tag() != Tag::Array) return std::unexpected(kNotTemplate);
        const uint32_t raw_array = raw->value.heap_index();
        const uint32_t n = Array::length(agent_, array);
        if (Array::length(agent_, raw_array) != n) return std::unexpected(kNotTemplate);
        for (uint32_t i = 0; i < n; ++i) {
            const Value cooked = Array::element(agent_, array, i);
            if (cooked.is_empty()) break;
            // A cooked part may be undefined: in a tagged template an invalid escape has no cooked
            // text, while its raw text is still a string. Hence the stricter test in the raw loop
            // below.
            if (!cooked.is_string() && !cooked.is_undefined()) return std::unexpected(kNotTemplate);
            KORVA_TRY(c, constant(cooked));
            out.cooked.push_back(std::move(*c));
        }
        for (uint32_t i = 0; i < n; ++i) {
            const Value r = Array::element(agent_, raw_array, i);
            if (r.is_empty()) break;
            if (!r.is_string()) return std::unexpected(kNotTemplate);
            KORVA_TRY(c, constant(r));
            out.raw.push_back(std::move(*c));
        }
        return true;
    }

  private:
    Agent& agent_;
    Value object_prototype_;
    Value function_prototype_;
    CompiledScript& out_;
    std::unordered_map<uint32_t, PropertyKey> cache_keys_;
    std::unordered_map<uint32_t, uint32_t> executable_memo_;
    // The handles on the current path, outermost first; finished ones have been popped and are
    // found in the memo instead.
    std::vector<uint32_t> visiting_;
    std::unordered_map<uint32_t, uint32_t> string_memo_;
    std::unordered_map<uint32_t, uint32_t> cache_memo_;
    std::map<uint32_t, uint32_t> shape_memo_;
    std::vector<std::pair<Value, uint32_t>> object_memo_;
};

// ---- installation
// ---------------------------------------------------------------------------------------------

class Installer {
  public:
    // The compiled script is kept by reference and must outlive the Installer.
    Installer(Agent& agent, uint32_t realm, const CompiledScript& c)
        : agent_(agent), realm_(realm), c_(c) {}

    // Fills the tables in an order where each step needs only earlier ones: objects use strings,
    // caches and shapes use string keys, and executables use all four. The handle returned is that
    // of the script's own executable.
    uint32_t install() {
        const bytecode::CompileServices& services = engine_compile_services();
        for (const CompiledStringText& s : c_.strings)
            strings_.push_back(String::from_str(agent_, s.bytes));
        for (const CompiledObject& o : c_.objects) objects_.push_back(object(o, services));
        // The target heap is asked for its cache of each key, so installed code uses the cache
        // that the heap keeps for that key.
        for (const CompiledPropertyKey& k : c_.caches)
            caches_.push_back(
                agent_.heap.lookup_caches.cache_for_key(agent_, PropertyKey{key_value(k)}));
        for (const CompiledShape& s : c_.shapes) {
            std::vector<PropertyKey> keys;
            for (const CompiledPropertyKey& k : s.keys) keys.push_back(PropertyKey{key_value(k)});
            // The service takes the prototype from the current realm, so the context of the target
            // realm must be running by now.
            const uint32_t shape = services.shape_for_object_literal(
                services.data, agent_, s.null_prototype, keys.data(), uint32_t(keys.size()));
            // The bit is set or cleared to match the copy, whatever the service returned.
            shapes_.push_back(s.marker ? shape | kNonExtensibleBit : shape & ~kNonExtensibleBit);
        }
        if (c_.executables.empty()) panic("an exported script has its own executable");
        for (const CompiledExecutable& e : c_.executables) executables_.push_back(executable(e));
        // The copy puts the script's own executable last and is refused if that fails, so the last
        // handle is the right one.
        return executables_.back();
    }

    // Can be called during install() for nested functions, whose bodies have lower indexes, and
    // after it for the script's declared functions. Before that, a template with a body would
    // panic in executable_handle().
    bytecode::FunctionExpressionRecord function_template(const CompiledFunctionTemplate& t) const {
        bytecode::FunctionExpressionRecord f;
        f.executable = t.body ? executable_handle(*t.body) : 0;
        f.source_start = t.span_start;
        f.source_end = t.span_end;
        f.expected_argument_count = t.argument_count;
        f.kind = t.kind;
        f.strict = t.strict;
        f.naming = t.naming;
        f.own_name_binding = t.own_name_binding;
        if (t.name) f.name = string(*t.name);
        return f;
    }

  private:
    Value string(const CompiledString& s) const {
        // An inline value wins; the index is read only when that value is empty.
        if (!s.inline_value.is_empty()) return s.inline_value;
        if (s.index >= strings_.size())
            panic("index out of bounds: the strings of a compiled script");
        return strings_[s.index];
    }
    Value key_value(const CompiledPropertyKey& k) const {
        return k.inline_value.is_empty() ? string(CompiledString{Value::empty(), k.index})
                                         : k.inline_value;
    }
    uint32_t executable_handle(uint32_t index) const {
        // Just the executables added so far can be found, so this also stops a copy whose nested
        // function comes after the function that holds it.
        if (index >= executables_.size())
            panic("index out of bounds: the executables of a compiled script");
        return executables_[index];
    }

    Value constant(const CompiledConstant& c) const {
        switch (c.kind) {
            case CompiledConstant::Kind::Inline:
                return c.inline_value;
            case CompiledConstant::Kind::String:
                return string(CompiledString{Value::empty(), c.index});
            case CompiledConstant::Kind::Number:
                // A heap number or BigInt is made anew for each constant, while strings and
                // objects come from the tables and stay shared.
                return Number::from_f64(agent_, c.number);
            case CompiledConstant::Kind::BigInt:
                return BigInt::from_bigint(agent_, c.bigint);
            case CompiledConstant::Kind::Object:
                if (c.index >= objects_.size())
                    panic("index out of bounds: the objects of a compiled script");
                return objects_[c.index];
        }
        panic("internal error: entered unreachable code");
    }

    Value object(const CompiledObject& o, const bytecode::CompileServices& services) {
        const RealmRecord& realm = realm_record(agent_, realm_);
        switch (o.kind) {
            case CompiledObject::Kind::ObjectPrototype:
                // Taken from the target realm, so installed code inherits from the objects of the
                // realm it runs in.
                return realm.object_prototype;
            case CompiledObject::Kind::FunctionPrototype:
                return realm.function_prototype;
            case CompiledObject::Kind::RegExpLiteral:
                return services.create_reg_exp(services.data, agent_, constant(o.pattern),
                                               o.flag_bits);
            case CompiledObject::Kind::TemplateObject: {
                std::vector<Value> cooked, raw;
                for (const CompiledConstant& c : o.cooked) cooked.push_back(constant(c));
                for (const CompiledConstant& c : o.raw) raw.push_back(constant(c));
                // The service reads as many cooked parts as raw ones, so a shorter cooked list is
                // filled up with undefined: one cooked and three raw parts give two added entries.
                cooked.resize(std::max(cooked.size(), raw.size()), Value::undefined());
                return services.create_template_object(services.data, agent_, cooked.data(),
                                                       raw.data(), uint32_t(raw.size()));
            }
        }
        panic("internal error: entered unreachable code");
    }

    uint32_t executable(const CompiledExecutable& c) {
        bytecode::Executable e;
        e.direct_argument_count = c.direct_argument_count;
        e.instructions = c.instructions;
        e.instruction_length = c.instruction_length;
        auto code = std::make_shared<bytecode::ExecutableCode>();
        code->instructions = c.instructions;
        // The constants must be in place before the binding sites below, which look up their
        // identifiers by position in this list.
        for (const CompiledConstant& k : c.constants) code->constants.push_back(constant(k));
        for (uint32_t cache : c.caches) {
            if (cache >= caches_.size())
                panic("index out of bounds: the caches of a compiled script");
            code->caches.push_back(caches_[cache]);
        }
        // One cache is pushed for each site, so the sites keep their numbers. A position outside
        // the constants gives an empty cache instead of an error.
        for (uint16_t position : c.site_names)
            e.binding_site_caches.push_back(
                position < code->constants.size()
                    ? bytecode::binding_site_cache_for(code->constants[position])
                    : bytecode::BindingSiteCache{});
        e.code = std::move(code);
        for (const CompiledConstant& k : c.values) e.wide_constants.push_back(constant(k));
        for (uint32_t shape : c.shapes) {
            if (shape >= shapes_.size())
                panic("index out of bounds: the shapes of a compiled script");
            e.shapes.push_back(shapes_[shape]);
        }
        bytecode::NestedFunctionTables nested;
        for (const CompiledFunctionTemplate& t : c.function_templates)
            nested.function_expressions.push_back(function_template(t));
        for (const CompiledFunctionTemplate& t : c.arrow_templates)
            nested.arrow_function_expressions.push_back(function_template(t));
        for (const CompiledClassInitializer& i : c.class_initializers) {
            bytecode::ClassInitializerRecord r;
            r.field_initializers = i.body ? executable_handle(*i.body) : 0;
            r.derived = i.derived;
            if (i.name) r.name = string(*i.name);
            nested.class_initializers.push_back(r);
        }
        // The nested tables are handed over in one step, once all three lists are complete.
        e.nested_functions.set(std::move(nested));
        e.case_tables = c.case_tables;
        e.executable_word = c.further_executable ? executable_handle(*c.further_executable) : 0;
        e.executable_byte = c.environment_mode;
        // The new handle goes to install(), which appends it to executables_, so position i there
        // belongs to executable i of the copy.
        return agent_.add_executable(std::move(e));
    }

    Agent& agent_;
    uint32_t realm_;
    const CompiledScript& c_;
    // These tables run parallel to those of the compiled script: the entry at index i was made
    // from the entry at index i there.
    std::vector<Value> strings_;
    std::vector<Value> objects_;
    std::vector<uint32_t> caches_;
    std::vector<uint32_t> shapes_;
    std::vector<uint32_t> executables_;
};

}  // namespace

// Gives a shared, read-only copy, or a refusal with the reason if some part cannot be expressed
// without the heap. The script itself is not run.
std::expected<std::shared_ptr<const CompiledScript>, CopyRefusal> copy_compiled_script(
    Agent& agent, uint32_t script) {
    const ScriptRecord& record = script_record(agent, script);
    // Without an executable there is nothing to copy, and this refusal carries no reason text.
    if (!record.executable) return std::unexpected(CopyRefusal{});
    auto out = std::make_shared<CompiledScript>();
    out->source_text = *source_code_record(agent, record.source_code).text;
    out->lexically_declared_names = record.lexically_declared_names;
    out->var_names = record.var_names;
    out->declared_var_names = record.declared_var_names;
    out->block_function_names = record.block_function_names;
    out->lexically_scoped_declarations = record.lexically_scoped_declarations;
    out->strict = record.strict;
    const std::vector<FunctionDeclarationEntry> functions = record.functions_to_initialize;
    const uint32_t body = *record.executable;
    // A copy holds compiled code only.
    std::vector<uint32_t> reached{body};
    for (const FunctionDeclarationEntry& f : functions) reached.push_back(f.function.executable);
    // Starting from the body and the declared functions, bodies that still wait to be compiled are
    // compiled now, before the Copier reads their code.
    compile_waiting_bodies(agent, std::move(reached));
    Copier copier(agent, realm_record(agent, record.realm), *out);
    // The declared functions go first, so their executables get lower indexes than the body. The
    // shared memo means that one reached again from the body is not copied twice.
    for (const FunctionDeclarationEntry& f : functions) {
        auto t = copier.function_template(f.function);
        if (!t) return std::unexpected(CopyRefusal{t.error()});
        out->functions_to_initialize.push_back({f.name, std::move(*t)});
    }
    auto index = copier.executable(body);
    if (!index) return std::unexpected(CopyRefusal{index.error()});
    // Installing takes the last executable as the script's own. With three executables the body
    // must have index 2; had a declared function already reached it, its index would be lower and
    // the copy is refused.
    if (*index + 1 != out->executables.size()) return std::unexpected(CopyRefusal{kBodyNotLast});
    // The copy is handed out as const and will not grow, so the spare capacity is given back.
    out->executables.shrink_to_fit();
    out->strings.shrink_to_fit();
    out->caches.shrink_to_fit();
    out->shapes.shrink_to_fit();
    out->objects.shrink_to_fit();
    return std::shared_ptr<const CompiledScript>(std::move(out));
}

// Rebuilds the script in the given realm, then evaluates it and returns its result or the
// exception it threw.
JsResult<Value> install_compiled_script(Agent& agent, uint32_t realm,
                                        const CompiledScript& compiled) {
    // The context pushed below has to be the only one, so a call from inside running code is
    // stopped here.
    if (!agent.execution_context_stack.empty())
        panic("assertion failed: self.agent.execution_context_stack.is_empty()");
    // An eval hook that is already set is kept.
    if (!agent.perform_eval) agent.perform_eval = &perform_eval;
    ExecutionContext installing;
    installing.realm = realm;
    // The compile services and the array creation work in the current realm, and this context
    // makes the target realm the current one while the script is being rebuilt.
    agent.execution_context_stack.push_back(installing);
    Installer installer(agent, realm, compiled);
    ScriptRecord record;
    record.realm = realm;
    // This must come before the declared functions are converted below, since their bodies are
    // looked up among the handles it collects.
    record.executable = installer.install();
    record.source_code =
        alloc_source_code(agent, std::make_shared<const std::string>(compiled.source_text), true);
    record.strict = compiled.strict;
    record.lexically_declared_names = compiled.lexically_declared_names;
    record.var_names = compiled.var_names;
    record.declared_var_names = compiled.declared_var_names;
    record.block_function_names = compiled.block_function_names;
    record.lexically_scoped_declarations = compiled.lexically_scoped_declarations;
    for (const CompiledFunctionDeclaration& f : compiled.functions_to_initialize) {
        FunctionDeclarationEntry entry{f.name, installer.function_template(f.function)};
        // The declared name is held by the entry, so the function record goes without one.
        entry.function.name = Value::empty();
        record.functions_to_initialize.push_back(std::move(entry));
    }
    const uint32_t script = alloc_script(agent, std::move(record));
    // The installing context goes before the script runs, so evaluation starts from the empty
    // stack that was required on entry.
    agent.execution_context_stack.pop_back();
    return script_evaluation(agent, script);
}

}  // namespace korva::script

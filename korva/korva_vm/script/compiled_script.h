#pragma once
// A compiled script turned into plain data that names nothing in the heap
// of the agent that compiled it, so that it can be installed into any other
// agent: every executable reached from the script (its instruction bytes
// and case tables shared, never copied), its constants, strings, lookup-cache
// keys, object-literal shapes and the few objects a compiled script may
// refer to, and the script's declaration lists. `copy_compiled_script`
// makes one (it only reads the compiling agent); `install_compiled_script`
// rebuilds it in a context's own realm and evaluates it.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/script.h"

namespace korva::script {

// A string: inline (a SmallString value, which holds no handle) or an
// index into the script's string table.
struct CompiledString {
    Value inline_value = Value::empty();  // empty: `index` names the text
    uint32_t index = 0;
};

// A heap string's text: UTF-8, or the raw WTF-8 bytes of a text with a lone
// surrogate. Always longer than 7 bytes.
struct CompiledStringText {
    std::string bytes;
    bool utf8 = true;
};

// A property key: an inline value (a SmallString or an Integer key) or a
// string-table index.
struct CompiledPropertyKey {
    Value inline_value = Value::empty();
    uint32_t index = 0;
};

struct CompiledConstant {
    enum class Kind : uint8_t { Inline, String, Number, BigInt, Object };
    Kind kind = Kind::Inline;
    Value inline_value = Value::undefined();  // Inline: undefined, null, booleans, integers, small
                                              // doubles and BigInts
    uint32_t index = 0;                       // String: into `strings`; Object: into `objects`
    double number = 0;                        // Number: a heap number's value
    big_integer::BigInteger bigint;           // BigInt: a heap BigInt's value
};

struct CompiledShape {
    std::vector<CompiledPropertyKey> keys;
    bool null_prototype = false;  // else %Object.prototype%
    bool marker = false;          // the shape value's non-extensible bit
};

struct CompiledObject {
    enum class Kind : uint8_t {
        RegExpLiteral = 0,
        TemplateObject = 1,
        ObjectPrototype = 2,
        FunctionPrototype = 3
    };
    Kind kind = Kind::ObjectPrototype;
    std::vector<CompiledConstant> cooked;  // TemplateObject
    std::vector<CompiledConstant> raw;
    CompiledConstant pattern;  // RegExpLiteral: the source text
    uint8_t flag_bits = 0;     // RegExpLiteral: the flags
};

// A function template; `body` indexes `executables` (none: not compiled).
struct CompiledFunctionTemplate {
    std::optional<uint32_t> body;
    uint32_t span_start = 0;
    uint32_t span_end = 0;
    uint32_t argument_count = 0;
    std::optional<CompiledString> name;
    bytecode::FunctionKind kind = bytecode::FunctionKind::Function;
    bool strict = false;
    bytecode::NamedEvaluationName naming = bytecode::NamedEvaluationName::None;
    bool own_name_binding = false;
};

struct CompiledClassInitializer {
    std::optional<uint32_t> body;
    bool derived = false;
    std::optional<CompiledString> name;
};

struct CompiledExecutable {
    std::shared_ptr<const std::vector<uint8_t>> instructions;  // shared with the original
    uint32_t instruction_length = 0;
    std::vector<CompiledConstant> constants;
    std::vector<CompiledConstant> values;  // the wide constants
    std::vector<uint32_t> caches;          // into the script's `caches`
    std::vector<uint16_t> site_names;      // position among `constants`, 0xFFFF none
    std::vector<uint32_t> shapes;          // into the script's `shapes`
    std::vector<CompiledFunctionTemplate> function_templates;
    std::vector<CompiledFunctionTemplate> arrow_templates;
    std::vector<CompiledClassInitializer> class_initializers;
    std::optional<uint32_t> further_executable;  // a derived constructor's field code
    std::shared_ptr<const std::vector<bytecode::CaseTableEntry>> case_tables;  // shared
    std::optional<uint16_t> direct_argument_count;
    uint8_t environment_mode = 0;
};

struct CompiledFunctionDeclaration {
    std::string name;
    CompiledFunctionTemplate function;
};

struct CompiledScript {
    std::string source_text;
    std::vector<std::string> lexically_declared_names;
    std::vector<std::string> var_names;
    std::vector<CompiledFunctionDeclaration> functions_to_initialize;
    std::vector<std::string> declared_var_names;
    std::vector<std::string> block_function_names;
    std::vector<LexicalDeclarationEntry> lexically_scoped_declarations;
    std::vector<CompiledStringText> strings;
    std::vector<CompiledExecutable> executables;  // completion order; the last is the script body
    std::vector<CompiledPropertyKey> caches;
    std::vector<CompiledShape> shapes;
    std::vector<CompiledObject> objects;
    bool strict = false;
};

// Why a copy was refused: no reason when the script's body was already
// taken by evaluation, else a fixed text.
struct CopyRefusal {
    std::optional<std::string_view> reason;
};

// Compiles the script's function bodies that wait for their first call and
// otherwise reads the compiling agent only: runs no script and leaves the
// script unchanged (it may be copied again).
std::expected<std::shared_ptr<const CompiledScript>, CopyRefusal> copy_compiled_script(
    Agent& agent, uint32_t script);

// Rebuilds the copy in `realm` of `agent` (whose context stack must be
// empty) and evaluates it as a script.
JsResult<Value> install_compiled_script(Agent& agent, uint32_t realm,
                                        const CompiledScript& compiled);

}  // namespace korva::script
